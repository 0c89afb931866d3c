#include "AppModel.h"
#include "FaultyFileSystem.h"
#include "HomeModel.h"
#include "IsolatedHome.h"
#include "UserDefaults.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// An app model on a fresh home folder whose disk counts the writes of "draft.json".
struct Harness {
    IsolatedHome home;
    int draftWrites = 0;
    std::unique_ptr<AppModel> model;

    Harness() {
        UserDefaults().clear();
        auto disk = std::make_shared<FaultyFileSystem>(
            [this](int, FileSystem::Operation operation, const QString& path) {
                if (operation == FileSystem::Operation::rename && path.endsWith(u"/draft.json"))
                    ++draftWrites;
                return 0;
            });
        model = std::make_unique<AppModel>(Workspace(Workspace::live().root(), std::nullopt, disk));
    }
};

} // namespace

class HomeModelTest : public QObject {
    Q_OBJECT

private slots:
    void toolsInGridOrder();
    void quickToolPresetsThenPicksOrEdits_data();
    void quickToolPresetsThenPicksOrEdits();
};

void HomeModelTest::toolsInGridOrder() {
    QuickToolModel tools;
    const QHash<int, QByteArray> roles = tools.roleNames();
    const int key = roles.key("key");
    const int symbol = roles.key("symbol");
    QCOMPARE(tools.rowCount(), 4);
    const QList<std::pair<QString, QString>> expected{
        {"video.mp3", "film"},
        {"audio.small", "arrow.down.right.and.arrow.up.left"},
        {"audio.trim", "scissors"},
        {"audio.wav", "waveform.path"},
    };
    for (int row = 0; row < 4; ++row) {
        QCOMPARE(tools.data(tools.index(row), key).toString(), expected[row].first);
        QCOMPARE(tools.data(tools.index(row), symbol).toString(), expected[row].second);
    }
}

void HomeModelTest::quickToolPresetsThenPicksOrEdits_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("withSources");
    QTest::addColumn<OutputFormat>("format");
    QTest::addColumn<qint64>("bitrate");
    QTest::addColumn<int>("writes");
    // A bit rate of 256 before the tap shows which tool leaves it alone.
    for (bool withSources : {false, true}) {
        const char* with = withSources ? " with sources" : " without sources";
        QTest::addRow("video.mp3%s", with)
            << "video.mp3" << withSources << OutputFormat::mp3 << qint64(256) << 1;
        QTest::addRow("audio.small%s", with)
            << "audio.small" << withSources << OutputFormat::m4a << qint64(96) << 2;
        QTest::addRow("audio.trim%s", with)
            << "audio.trim" << withSources << OutputFormat::mp3 << qint64(256) << 1;
        QTest::addRow("audio.wav%s", with)
            << "audio.wav" << withSources << OutputFormat::wav << qint64(256) << 1;
    }
}

void HomeModelTest::quickToolPresetsThenPicksOrEdits() {
    QFETCH(QString, key);
    QFETCH(bool, withSources);
    QFETCH(OutputFormat, format);
    QFETCH(qint64, bitrate);
    QFETCH(int, writes);
    Harness h;
    AppModel& app = *h.model;
    ConversionRecipe recipe = app.recipe();
    recipe.format = OutputFormat::aiff;
    recipe.bitrate = 256;
    recipe.preserveTags = false;
    app.setRecipe(recipe);
    if (withSources)
        app.appendSource(MediaSource());
    h.draftWrites = 0;

    HomeModel home(&app);
    QSignalSpy filesRequested(&home, &HomeModel::filesRequested);
    home.useQuickTool(key);
    QCOMPARE(app.recipe().format, format);
    QCOMPARE(app.recipe().bitrate, bitrate);
    QVERIFY(!app.recipe().preserveTags);
    QCOMPARE(h.draftWrites, writes);
    QCOMPARE(filesRequested.size(), withSources ? 0 : 1);
    QCOMPARE(app.showEditor(), withSources);
}

QTEST_GUILESS_MAIN(HomeModelTest)

#include "tst_homemodel.moc"
