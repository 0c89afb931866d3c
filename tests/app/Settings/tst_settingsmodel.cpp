/*
 * Checks the settings screen's model against a real AppModel that lives in an isolated home
 * folder. A harness fills the stored defaults and the saved library first and then builds the app
 * on them, so a test controls what the app finds at start-up. The tests for version line, contact
 * link and library size take their cases from rows, while the others walk one model through a
 * sequence of states. Clearing the cache depends on order: the app's start-up recovery has to
 * finish before a clear is accepted.
 */
#include "AppLanguage.h"
#include "AppModel.h"
#include "AwaitTask.h"
#include "FaultyFileSystem.h"
#include "IsolatedHome.h"
#include "Localization.h"
#include "ModelColumn.h"
#include "QueueSnapshot.h"
#include "SettingsModel.h"
#include "TestFiles.h"
#include "UserDefaults.h"
#include "VersionLine.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

namespace {

// An app model on a fresh home folder, in English, whose library holds items of these sizes.
struct Harness {
    // Declared before the app, so it is in place when the constructor body runs and outlives the
    // app, since members are destroyed in reverse order.
    IsolatedHome home;
    std::unique_ptr<AppModel> app;

    explicit Harness(const QList<qint64>& itemBytes = {},
                     std::shared_ptr<const FileSystem> disk = FileSystem::standard()) {
        // The defaults are emptied and the language fixed before the app exists, because tests
        // compare titles with English words.
        UserDefaults().clear();
        UserDefaults().setValue(QStringLiteral("language"), QStringLiteral("en"));
        // Takes the live root but its own disk, so a test can pass in one whose operations fail.
        const Workspace workspace(Workspace::live().root(), std::nullopt, std::move(disk));
        workspace.prepare();
        QueueSnapshot snapshot;
        for (qint64 bytes : itemBytes) {
            LibraryItem item;
            item.id = QUuid::createUuid();
            item.fileName = item.id.toString(QUuid::WithoutBraces) + QStringLiteral(".mp3");
            item.title = QStringLiteral("Take");
            // The size is recorded in the item alone; no audio file is written for it.
            item.bytes = bytes;
            snapshot.library.append(item);
        }
        // With no sizes given, no library file is saved and the app starts without one.
        if (!itemBytes.isEmpty())
            workspace.save(snapshot, QStringLiteral("queue-library.json"));
        app = std::make_unique<AppModel>(workspace);
    }

    QString put(const QString& folder, const QString& name) const {
        const QString path = folder + QLatin1Char('/') + name;
        TestFiles::write(path, "data");
        return path;
    }
};

// The stored codes, which stay the same when the interface language changes, unlike the titles
// below.
QStringList values(const ChoiceListModel* choices) {
    return modelColumn(*choices, "value");
}

QStringList titles(const ChoiceListModel* choices) {
    return modelColumn(*choices, "title");
}

} // namespace

class SettingsModelTest : public QObject {
    Q_OBJECT

private slots:
    void versionLineWithMissingParts_data();
    void versionLineWithMissingParts();
    void versionLineOfThisBuild();
    void contactLink_data();
    void contactLink();
    void pickerChoices();
    void librarySize_data();
    void librarySize();
    void clearingWaitsForRecoveryAndHoldsThenEmptiesTheCache();
    void failedClearingShowsTheAlert();
};

// A missing part leaves its punctuation behind: without a build number the brackets stay empty,
// and without a release the line starts with a space.
void SettingsModelTest::versionLineWithMissingParts_data() {
    QTest::addColumn<QString>("release");
    QTest::addColumn<QString>("build");
    QTest::addColumn<QString>("line");
    QTest::newRow("both") << "1.0.0"
                          << "42"
                          << "1.0.0 (42)";
    QTest::newRow("no build number") << "1.0.0"
                                     << ""
                                     << "1.0.0 ()";
    QTest::newRow("no release") << ""
                                << "42"
                                << " (42)";
    QTest::newRow("neither") << ""
                             << ""
                             << " ()";
}

void SettingsModelTest::versionLineWithMissingParts() {
    QFETCH(QString, release);
    QFETCH(QString, build);
    QFETCH(QString, line);
    QCOMPARE(versionLine(release, build), line);
}

void SettingsModelTest::versionLineOfThisBuild() {
    Harness h;
    const SettingsModel model(h.app.get());
    // The macro has to expand to a string literal, as QStringLiteral accepts nothing else.
    QCOMPARE(model.versionLine(), QStringLiteral(BREVANTA_TEST_VERSION_LINE));
}

void SettingsModelTest::contactLink_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("link");
    QTest::newRow("address") << "help@brevanta.example"
                             << "mailto:help@brevanta.example";
    QTest::newRow("spaces around") << " help@brevanta.example\n"
                                   << "mailto:help@brevanta.example";
    // An address that is empty once trimmed gives an empty link, not a bare "mailto:".
    QTest::newRow("none") << ""
                          << "";
    QTest::newRow("blank") << "  "
                           << "";
}

void SettingsModelTest::contactLink() {
    QFETCH(QString, address);
    QFETCH(QString, link);
    Harness h;
    const SettingsModel model(h.app.get(), address);
    QCOMPARE(model.contactURL(), link);
}

void SettingsModelTest::pickerChoices() {
    Harness h;
    SettingsModel model(h.app.get());
    using Tester = QAbstractItemModelTester;
    // The testers stay attached until the test ends, so they also check the signals sent by the
    // retitling further down.
    const Tester formatsTester(model.formats(), Tester::FailureReportingMode::QtTest);
    const Tester appearancesTester(model.appearances(), Tester::FailureReportingMode::QtTest);
    const Tester languagesTester(model.languages(), Tester::FailureReportingMode::QtTest);
    QCOMPARE(values(model.formats()), QStringList({"mp3", "m4a", "wav", "aiff"}));
    QCOMPARE(titles(model.formats()), QStringList({"MP3", "M4A", "WAV", "AIFF"}));
    QCOMPARE(values(model.appearances()), QStringList({"system", "light", "dark"}));
    QCOMPARE(titles(model.appearances()), QStringList({"System", "Light", "Dark"}));
    // Looked up by code, not by title; an unknown code gives -1.
    QCOMPARE(model.appearances()->indexOf(QStringLiteral("dark")), 2);
    QCOMPARE(model.appearances()->indexOf(QStringLiteral("sepia")), -1);
    QCOMPARE(titles(model.languages()).first(), QStringLiteral("System"));

    // A new interface language retitles the rows in place.
    QSignalSpy languagesReset(model.languages(), &QAbstractItemModel::modelReset);
    QSignalSpy languagesChanged(model.languages(), &QAbstractItemModel::dataChanged);
    UserDefaults().setValue(QStringLiteral("language"), QStringLiteral("ja"));
    model.retitle();
    QCOMPARE(titles(model.appearances()),
             QStringList({L(QStringLiteral("system")), L(QStringLiteral("light")),
                          L(QStringLiteral("dark"))}));
    // One dataChanged and no reset: a reset would make attached views rebuild their rows.
    QCOMPARE(languagesReset.size(), 0);
    QCOMPARE(languagesChanged.size(), 1);
    const ChoiceListModel* languages = model.languages();
    // The system row plus twenty languages; adding a language means raising this number.
    QCOMPARE(languages->rowCount(), 21);
    QCOMPARE(titles(languages).first(), L(QStringLiteral("system")));
    // Guards the comparison above, which would also pass if both sides had stayed in English.
    QVERIFY(titles(languages).first() != QStringLiteral("System"));
    QStringList codes{QStringLiteral("system")};
    QStringList names{L(QStringLiteral("system"))};
    for (const AppLanguage& language : AppLanguage::available()) {
        codes.append(language.code);
        names.append(language.name);
    }
    QCOMPARE(values(languages), codes);
    // Each language under its own name, whatever the interface language.
    QCOMPARE(titles(languages), names);
    QVERIFY(names.contains(QStringLiteral("日本語")));
}

void SettingsModelTest::librarySize_data() {
    QTest::addColumn<QList<qint64>>("items");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QList<qint64>() << "0 bytes";
    // 1,500,000 + 2,340,000 = 3,840,000 bytes, or 3.84 decimal megabytes, shown to one place.
    // Counting in units of 1,048,576 would give 3.7 instead.
    QTest::newRow("two items") << QList<qint64>{1'500'000, 2'340'000} << "3.8 MB";
}

void SettingsModelTest::librarySize() {
    QFETCH(QList<qint64>, items);
    QFETCH(QString, text);
    Harness h(items);
    SettingsModel model(h.app.get());
    QCOMPARE(model.librarySize(), text);
}

void SettingsModelTest::clearingWaitsForRecoveryAndHoldsThenEmptiesTheCache() {
    Harness h;
    const Workspace& workspace = h.app->workspace();
    SettingsModel model(h.app.get());
    QSignalSpy cleared(&model, &SettingsModel::cacheCleared);
    // Put in place before the recovery, which has to leave it alone: it is expected to exist still
    // while the hold below is active.
    const QString zip = h.put(workspace.temporary(), QStringLiteral("Brevanta-archive.zip"));
    const QString waveform = h.put(workspace.cache(), QStringLiteral("waveform.bin"));

    // The recovery has not run yet: a tap that reaches the model all the same changes nothing.
    QVERIFY(h.app->batch()->recovering());
    QVERIFY(!model.canClearCache());
    model.clearCache();
    QVERIFY(QFileInfo::exists(zip));
    QCOMPARE(cleared.size(), 0);

    // Attached after the refused clear, so the single change it counts is the one the recovery's
    // end brings.
    QSignalSpy clearable(&model, &SettingsModel::canClearCacheChanged);
    awaitTask(h.app->batch()->awaitRecovery());
    QVERIFY(model.canClearCache());
    QCOMPARE(clearable.size(), 1);

    // A ZIP export or a preview render at work in the cache refuses it the same way.
    {
        // The hold lasts as long as this object, so leaving the block is what allows clearing
        // again.
        const CacheHold exporting = h.app->holdCache();
        QVERIFY(!model.canClearCache());
        model.clearCache();
        QVERIFY(QFileInfo::exists(zip));
    }
    QVERIFY(model.canClearCache());

    model.clearCache();
    // Checked without waiting, so clearCache has to delete the files and send its signal before it
    // returns. Both the temporary and the cache folder are emptied.
    QCOMPARE(cleared.size(), 1);
    QVERIFY(!QFileInfo::exists(zip));
    QVERIFY(!QFileInfo::exists(waveform));
    QVERIFY(!h.app->error());
}

void SettingsModelTest::failedClearingShowsTheAlert() {
    // Captured by reference and declared before the harness, so it outlives the disk that reads
    // it. It stays false during set-up and recovery, letting their removals through.
    bool broken = false;
    Harness h({}, std::make_shared<FaultyFileSystem>(
                      [&broken](int, FileSystem::Operation operation, const QString&) {
                          // Removals alone fail, with a permission error; 0 lets the operation
                          // proceed.
                          return broken && operation == FileSystem::Operation::remove ? EACCES : 0;
                      }));
    // A clear during recovery is refused without trying to remove anything, so the failure would
    // never be reached.
    awaitTask(h.app->batch()->awaitRecovery());
    SettingsModel model(h.app.get());
    QSignalSpy cleared(&model, &SettingsModel::cacheCleared);
    h.put(h.app->workspace().temporary(), QStringLiteral("Brevanta-archive.zip"));
    broken = true;
    model.clearCache();
    QCOMPARE(cleared.size(), 0);
    QVERIFY(h.app->error());
    QVERIFY(!h.app->error()->isEmpty());
}

// Runs without a GUI application, so no display is needed; the models are tested with no window or
// view.
QTEST_GUILESS_MAIN(SettingsModelTest)

#include "tst_settingsmodel.moc"
