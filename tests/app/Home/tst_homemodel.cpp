/*
 * Tests the home screen's model from four sides: the fixed grid of quick tools, what a tap on a
 * tool does to the recipe, the name filters of the file pickers, and the folders those pickers
 * open in. Where a HomeModel is needed, the test first makes a DraftCountingModel, whose AppModel
 * the HomeModel works on and whose home path holds the test's folders. Settings and folder names
 * are written before the HomeModel is built, so it starts from them. Imports run in the
 * background, so the tests wait for each one to end before they go on.
 */
#include "AppModel.h"
#include "DraftCountingModel.h"
#include "HomeModel.h"
#include "Localization.h"
#include "MediaFileTypes.h"
#include "TestFiles.h"
#include "UserDefaults.h"

#include <QDir>

#include <QSignalSpy>
#include <QTest>

namespace {

// Names the user's Music and Videos folders in the desktop's own list of them.
void nameUserFolders(const QString& music, const QString& videos) {
    // The file lies in the folder that XDG_CONFIG_HOME names at the time of the call, so both
    // callers make their DraftCountingModel first. The paths are absolute and stand in quotes,
    // which lets them hold spaces, as in "Missing music".
    TestFiles::write(
        QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/user-dirs.dirs"),
        "XDG_MUSIC_DIR=\"" + music.toUtf8() + "\"\nXDG_VIDEOS_DIR=\"" + videos.toUtf8() + "\"\n");
}

} // namespace

class HomeModelTest : public QObject {
    Q_OBJECT

private slots:
    void toolsInGridOrder();
    void quickToolPresetsThenPicksOrEdits_data();
    void quickToolPresetsThenPicksOrEdits();
    void filtersNameTheirFilesInTheInterfaceLanguage_data();
    void filtersNameTheirFilesInTheInterfaceLanguage();
    void pickersStartInMusicAndVideosThenInTheLastFolder();
    void pickersStartAtHomeWithoutMusicOrVideosFolder();
};

void HomeModelTest::toolsInGridOrder() {
    QuickToolModel tools;
    const QHash<int, QByteArray> roles = tools.roleNames();
    // QHash::key returns 0 for a name it does not find, so a renamed role would read another
    // role's data and fail in the comparisons below.
    const int key = roles.key("key");
    const int symbol = roles.key("symbol");
    // The count comes first because the loop below indexes both lists with fixed rows 0 to 3.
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
    // One write is expected for each recipe value that changes: audio.small goes from aiff to m4a
    // and from 256 to 96, which makes 2, while the other tools change only the format.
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
    DraftCountingModel h;
    AppModel& app = *h.model;
    ConversionRecipe recipe = app.recipe();
    // No tool sets aiff, so the format must change on every tap. The tags are switched off to show
    // that a preset leaves the rest of the recipe alone.
    recipe.format = OutputFormat::aiff;
    recipe.bitrate = 256;
    recipe.preserveTags = false;
    app.setRecipe(recipe);
    if (withSources)
        app.appendSource(MediaSource());
    // Called after the set-up, so that neither the recipe nor the source added above counts
    // towards the writes of the tap.
    h.countDraftWritesAfresh();

    HomeModel home(&app);
    QSignalSpy filesRequested(&home, &HomeModel::filesRequested);
    home.useQuickTool(key);
    QCOMPARE(app.recipe().format, format);
    QCOMPARE(app.recipe().bitrate, bitrate);
    QVERIFY(!app.recipe().preserveTags);
    QCOMPARE(h.draftWrites(), writes);
    // The two outcomes exclude each other: without sources the tap asks for files and the editor
    // stays closed, with sources it opens the editor and asks for nothing.
    QCOMPARE(filesRequested.size(), withSources ? 0 : 1);
    QCOMPARE(app.showEditor(), withSources);
}

void HomeModelTest::filtersNameTheirFilesInTheInterfaceLanguage_data() {
    QTest::addColumn<QString>("language");
    for (const char* language : {"en", "de", "ar", "zh-Hans"})
        QTest::newRow(language) << language;
}

void HomeModelTest::filtersNameTheirFilesInTheInterfaceLanguage() {
    QFETCH(QString, language);
    DraftCountingModel h;
    // The language must be stored before the labels are looked up, since the expected texts below
    // come from L under the same setting.
    UserDefaults().setValue(QStringLiteral("language"), language);
    HomeModel home(h.model.get());
    const QStringList files = home.fileFilters(0);
    QCOMPARE(files.size(), 2);
    const QString supported = L(QStringLiteral("files.supported"));
    // Guards the comparisons that follow: if L gave back the bare key, the filter could match it
    // and the test would pass without a translation.
    QVERIFY(supported != u"files.supported");
    QVERIFY2(files[0].startsWith(supported + QStringLiteral(" (*.")), qPrintable(files[0]));
    QCOMPARE(files[1], L(QStringLiteral("files.all")) + QStringLiteral(" (*)"));
    const QStringList videos = home.videoFilters(0);
    QCOMPARE(videos.size(), 1);
    QVERIFY(videos[0].startsWith(L(QStringLiteral("files.videos")) + QStringLiteral(" (*.")));

    // Takes the patterns out of a filter: "Videos (*.mp4 *.mov)" is cut after the first bracket to
    // "*.mp4 *.mov)", loses its last character and splits at the space into two patterns. The
    // label itself must therefore hold no opening bracket.
    const auto patterns = [](const QString& filter) {
        return filter.section(u'(', 1).chopped(1).split(u' ');
    };
    const QStringList supportedPatterns = patterns(files[0]);
    const QStringList videoPatterns = patterns(videos[0]);
    // Core Audio and Ogg Opus files too, and camera files named in upper case.
    for (const char* pattern : {"*.mp3", "*.caf", "*.opus", "*.ogg", "*.flac", "*.mkv", "*.MOV"})
        QVERIFY2(supportedPatterns.contains(QLatin1String(pattern)), pattern);
    for (const char* pattern : {"*.mp4", "*.mov", "*.MOV", "*.mkv", "*.webm"})
        QVERIFY2(videoPatterns.contains(QLatin1String(pattern)), pattern);
    for (const char* pattern : {"*.mp3", "*.m4a", "*.wav", "*.caf"})
        QVERIFY2(!videoPatterns.contains(QLatin1String(pattern)), pattern);
    // Whatever the video picker offers, the general picker must offer too.
    for (const QString& pattern : videoPatterns)
        QVERIFY2(supportedPatterns.contains(pattern), qPrintable(pattern));
}

void HomeModelTest::pickersStartInMusicAndVideosThenInTheLastFolder() {
    DraftCountingModel h;
    const QDir home(h.home.path());
    const QString music = home.filePath(QStringLiteral("Tunes"));
    const QString videos = home.filePath(QStringLiteral("Clips"));
    // The folders have to exist: one that is named but missing gives way to the home folder, as
    // the last test shows.
    home.mkpath(QStringLiteral("Tunes"));
    home.mkpath(QStringLiteral("Clips"));
    nameUserFolders(music, videos);
    HomeModel model(h.model.get());
    QCOMPARE(model.fileFolder(), QUrl::fromLocalFile(music));
    QCOMPARE(model.videoFolder(), QUrl::fromLocalFile(videos));

    // Names of no file: the imports fail, the folders are remembered all the same.
    const QString elsewhere = home.filePath(QStringLiteral("Elsewhere"));
    QSignalSpy fileFolderChanged(&model, &HomeModel::fileFolderChanged);
    // The two files lie in different folders, and the folder of the first one is the one
    // remembered.
    model.importFiles({QUrl::fromLocalFile(elsewhere + QStringLiteral("/a.wav")),
                       QUrl::fromLocalFile(music + QStringLiteral("/b.wav"))});
    QTRY_VERIFY(!h.model->importing());
    QCOMPARE(model.fileFolder(), QUrl::fromLocalFile(elsewhere));
    // Each picker keeps its own folder, so importing files leaves the video folder alone, and
    // importing videos below leaves the file folder alone.
    QCOMPARE(model.videoFolder(), QUrl::fromLocalFile(videos));
    QCOMPARE(fileFolderChanged.size(), 1);
    // A cancelled pick leaves the folder as it was.
    model.importFiles({});
    QCOMPARE(model.fileFolder(), QUrl::fromLocalFile(elsewhere));

    const QString camera = home.filePath(QStringLiteral("Camera"));
    model.importVideos({QUrl::fromLocalFile(camera + QStringLiteral("/CLIP0001.MOV"))});
    QTRY_VERIFY(!h.model->importing());
    QCOMPARE(model.videoFolder(), QUrl::fromLocalFile(camera));
    QCOMPARE(model.fileFolder(), QUrl::fromLocalFile(elsewhere));
}

void HomeModelTest::pickersStartAtHomeWithoutMusicOrVideosFolder() {
    DraftCountingModel h;
    // Both folders are named but not made, so the entries in the list alone are not enough to
    // start there.
    nameUserFolders(h.home.path() + QStringLiteral("/Missing music"),
                    h.home.path() + QStringLiteral("/Missing videos"));
    HomeModel model(h.model.get());
    QCOMPARE(model.fileFolder(), QUrl::fromLocalFile(QDir::homePath()));
    QCOMPARE(model.videoFolder(), QUrl::fromLocalFile(QDir::homePath()));
}

QTEST_GUILESS_MAIN(HomeModelTest)

#include "tst_homemodel.moc"
