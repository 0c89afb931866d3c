/*
 * Drives a BatchCoordinator over a temporary workspace and checks two things after each operation:
 * the lists it holds in memory and the files it leaves on disk. A test first writes output files
 * and a queue document, then launches the coordinator, which loads them, and only then deletes,
 * renames, marks or changes presets. Starting from a damaged queue document shows what is refused
 * while the queue cannot be read. Disk errors come from a list of failing paths shared between the
 * test and the workspace of the running coordinator, so they can be switched on after the launch.
 */
#include "CoordinatorHarness.h"
#include "Localization.h"
#include "Outcome.h"
#include "PlatformError.h"
#include "Watchdog.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

// Deleting, renaming and marking finished outputs, and the user's presets.

namespace {

using Harness::Started;

QString at(const Workspace& workspace, const QString& name) {
    return workspace.root() + QLatin1Char('/') + name;
}

// An item whose file, holding its title, is in the library.
LibraryItem stored(const Workspace& workspace, const QString& title) {
    LibraryItem item;
    item.id = QUuid::createUuid();
    item.title = title;
    // The name is the title, a dash and the first eight characters of the id. Rename tests build
    // their expected names in the same shape, so a change here has to be made there too.
    item.fileName =
        title + QStringLiteral("-") + uuidText(item.id).left(8) + QStringLiteral(".m4a");
    item.format = OutputFormat::m4a;
    // The title doubles as the file's content, so a test can tell after a move that the bytes
    // under the new name are still the old ones.
    TestFiles::write(workspace.outputURL(item), title.toUtf8());
    return item;
}

// Each track has its own cache file, so one item can own several; deletion has to find them by id
// and not by a single fixed name.
QString waveform(const Workspace& workspace, const QUuid& id, int track) {
    return workspace.cache() + QStringLiteral("/wave-v2-") + uuidText(id) +
           QStringLiteral("-%1.json").arg(track);
}

// Waits for the rename coroutine to end and lets its exceptions through, so a caller can check for
// them as if the call were synchronous.
void renameNow(BatchCoordinator& coordinator, const LibraryItem& item, const QString& title,
               std::chrono::milliseconds deadline = taskDeadline) {
    awaitTask(coordinator.rename(item, title), deadline);
}

// Fills the optional fields with values that differ from an empty recipe, so a field lost on the
// way into a preset shows up in a comparison. The source adjustments are the one part a preset is
// expected to drop.
ConversionRecipe recipeWithEverything() {
    ConversionRecipe recipe;
    recipe.format = OutputFormat::wav;
    recipe.coverFile = QStringLiteral("cover-1.jpg");
    recipe.nameTemplate = QStringLiteral("{name}-{part}");
    recipe.sourceAdjustments =
        QMap<QString, SourceAdjustment>{{uuidText(QUuid::createUuid()), SourceAdjustment{}}};
    return recipe;
}

} // namespace

class TestLibraryAndPresets : public QObject {
    Q_OBJECT

private slots:
    void init();

    void deleteRemovesFileCachesAndItem();
    void deleteWithoutItsFile();
    void deleteRefusals();
    void deleteAfterFailedRecovery();
    void renameThroughTheJournal();
    void renameToTheSameName_data();
    void renameToTheSameName();
    void renameFailures();
    void renameAfterFailedRecovery();
    void renameHashesOffTheMainThread();
    void deleteWhileRenaming_data();
    void deleteWhileRenaming();
    void markExported();

    void savePresetKeepsAllButAdjustments();
    void savePresetWritesOnlyThePresets();
    void presetChanges();
    void presetsNotFound();

private:
    // Every step on a path holding one of `m_failing` fails.
    Workspace workspace() const;
    // Writes a readable queue document holding these jobs and items before launching; whatever a
    // test adds to the disk afterwards was not there for the launch to load.
    Started start(const QList<LibraryItem>& library = {},
                  const QList<ConversionJob>& jobs = {}) const;
    // A start over a queue document that cannot be read: nothing of the queue is written.
    Started startDamaged(const QList<LibraryItem>& library) const;

    // An optional because a QTemporaryDir cannot be assigned; emplacing a new one destroys the old
    // one and removes its directory.
    std::optional<QTemporaryDir> m_dir;
    // Shared by pointer with each workspace built here, so a path appended in the middle of a test
    // also fails for a coordinator that is already running.
    std::shared_ptr<QStringList> m_failing;
};

// QtTest calls this before each test function and each data row, so neither files nor failing
// paths carry over from one to the next.
void TestLibraryAndPresets::init() {
    m_dir.emplace();
    m_failing = std::make_shared<QStringList>();
    // The directory and the list have to be set first, since workspace() reads both.
    workspace().prepare();
}

// Each call builds a new object over the same root and the same failing list, so the copies are
// interchangeable.
Workspace TestLibraryAndPresets::workspace() const {
    return Harness::breakableWorkspace(m_dir->path() + QStringLiteral("/root"), m_failing);
}

Started TestLibraryAndPresets::start(const QList<LibraryItem>& library,
                                     const QList<ConversionJob>& jobs) const {
    Harness::writeSnapshot(workspace(), jobs, library);
    return Harness::launch(workspace());
}

Started TestLibraryAndPresets::startDamaged(const QList<LibraryItem>& library) const {
    // The items go into a document of their own, which still loads while the lone brace makes
    // queue-library.json unparseable. The coordinator thus has a library to act on and a failed
    // recovery at once.
    workspace().save(library, QStringLiteral("library.json"));
    TestFiles::write(at(workspace(), "queue-library.json"), "{");
    return Harness::launch(workspace());
}

void TestLibraryAndPresets::deleteRemovesFileCachesAndItem() {
    const Workspace space = workspace();
    const LibraryItem doomed = stored(space, "Doomed");
    const LibraryItem kept = stored(space, "Kept");
    ConversionJob made = Harness::job(JobState::ready);
    // The job shares the item's id and names it as its output, which tests that deletion goes by
    // the library entry and leaves the job list alone.
    made.id = doomed.id;
    made.outputID = doomed.id;
    const QStringList ownCaches = {waveform(space, doomed.id, 0), waveform(space, doomed.id, 1)};
    // One cache is of the same kind but for another item, the other is for the same item but of
    // another kind. Both have to survive, so neither the prefix nor the id alone may decide what
    // is removed.
    const QStringList otherCaches = {waveform(space, kept.id, 0),
                                     space.cache() + "/preview-" + uuidText(doomed.id) + ".caf"};
    for (const QString& cache : ownCaches + otherCaches)
        TestFiles::write(cache, "{}");
    // The doomed item is listed twice; a single deletion has to leave just the kept one, not a
    // second entry pointing at a removed file.
    Started started = start({doomed, kept, doomed}, {made});
    // A record left by an earlier rename is forgotten with the item.
    TestFiles::write(space.journal() + "/" + uuidText(doomed.id) + ".json", "{}");

    // The journal record was written after the launch returned, so it is left to this call to
    // clear it.
    started.coordinator->deleteItem(doomed);
    QVERIFY(!QFileInfo::exists(space.outputURL(doomed)));
    QVERIFY(QFileInfo::exists(space.outputURL(kept)));
    for (const QString& cache : ownCaches)
        QVERIFY2(!QFileInfo::exists(cache), qPrintable(cache));
    for (const QString& cache : otherCaches)
        QVERIFY2(QFileInfo::exists(cache), qPrintable(cache));
    QCOMPARE(started.coordinator->library().size(), 1);
    QCOMPARE(started.coordinator->library()[0].id, kept.id);
    const QueueSnapshot snapshot = Harness::storedSnapshot(space);
    QCOMPARE(snapshot.library.size(), 1);
    // The job that made it keeps pointing at it.
    QCOMPARE(snapshot.jobs[0].outputID, std::optional<QUuid>(doomed.id));
    QVERIFY(TestFiles::entries(space.journal()).isEmpty());
}

void TestLibraryAndPresets::deleteWithoutItsFile() {
    const Workspace space = workspace();
    const LibraryItem item = stored(space, "Gone");
    // With the file gone beforehand, deletion finds nothing to remove. That counts as done: the
    // entry still leaves the memory and the stored snapshot, and no error is raised.
    QFile::remove(space.outputURL(item));
    Started started = start({item});
    started.coordinator->deleteItem(item);
    QVERIFY(started.coordinator->library().isEmpty());
    QVERIFY(Harness::storedSnapshot(space).library.isEmpty());

    // An item no longer listed is no error either.
    started.coordinator->deleteItem(item);
}

void TestLibraryAndPresets::deleteRefusals() {
    const Workspace space = workspace();
    const LibraryItem item = stored(space, "Stuck");
    LibraryItem escaping = stored(space, "Escaping");
    // The file has to exist, or its absence at the end would say nothing about whether the
    // deletion followed the path.
    TestFiles::write(space.root() + "/outside.txt", "x");
    escaping.fileName = QStringLiteral("../outside.txt");
    Started started = start({item, escaping});
    // Compared byte for byte at the end, which shows that neither refusal rewrote the document.
    const QByteArray before = TestFiles::read(at(space, "queue-library.json"));

    // Added after the launch, so start-up runs undisturbed and only the removal of this one file
    // fails.
    m_failing->append(space.outputURL(item));
    QVERIFY_THROWS_EXCEPTION(PlatformError, started.coordinator->deleteItem(item));
    // A name with a path in it never reaches outside the library.
    QCOMPARE(outcome([&] { started.coordinator->deleteItem(escaping); }), "validation");
    QVERIFY(QFileInfo::exists(space.root() + "/outside.txt"));
    // An item whose file could not be removed stays listed; dropping the entry first would leave a
    // file that nothing refers to.
    QCOMPARE(started.coordinator->library().size(), 2);
    QCOMPARE(TestFiles::read(at(space, "queue-library.json")), before);
}

void TestLibraryAndPresets::deleteAfterFailedRecovery() {
    const Workspace space = workspace();
    const LibraryItem item = stored(space, "Item");
    TestFiles::write(waveform(space, item.id, 0), "{}");
    Started started = startDamaged({item});
    // Confirms the premise: without a failed recovery the refusal below would have another cause.
    QVERIFY(started.coordinator->recoveryFailed());
    QVERIFY_THROWS_EXCEPTION(PlatformError, started.coordinator->deleteItem(item));
    // Refused before anything is touched: the next start still finds the item's file.
    QCOMPARE(started.coordinator->library().size(), 1);
    QCOMPARE(TestFiles::read(space.outputURL(item)), QByteArray("Item"));
    QVERIFY(QFileInfo::exists(waveform(space, item.id, 0)));
    // The damaged document is still the single brace, so its contents have not been overwritten by
    // a fresh, emptier queue.
    QCOMPARE(TestFiles::read(at(space, "queue-library.json")), QByteArray("{"));
}

void TestLibraryAndPresets::renameThroughTheJournal() {
    const Workspace space = workspace();
    const LibraryItem other = stored(space, "Other");
    LibraryItem item = stored(space, "Intro");
    item.exported = true;
    // The item sits second, so the checks on index 1 also show that a rename keeps the order of
    // the library.
    Started started = start({other, item});
    // The value passed in is what the renamed item is built from.
    item.duration = 12;

    // The slash cannot stay in a file name and becomes an underscore: "Intro/Live" gives the title
    // "Intro_Live", and the file name is made from that cleaned title plus the unchanged id part.
    renameNow(*started.coordinator, item, QStringLiteral("Intro/Live"));

    const LibraryItem renamed = started.coordinator->library()[1];
    QCOMPARE(renamed.id, item.id);
    QCOMPARE(renamed.title, QStringLiteral("Intro_Live"));
    QCOMPARE(renamed.fileName, "Intro_Live-" + uuidText(item.id).left(8) + ".m4a");
    // The duration was set on the passed copy after the launch, so the coordinator's own entry
    // never had it; finding 12 here proves which of the two was used.
    QCOMPARE(renamed.duration, 12.0);
    QVERIFY(renamed.exported);
    QCOMPARE(TestFiles::read(space.outputURL(renamed)), QByteArray("Intro"));
    QVERIFY(!QFileInfo::exists(space.outputURL(item)));
    QCOMPARE(Harness::storedSnapshot(space).library[1].fileName, renamed.fileName);
    // The journal record lives only as long as the rename is under way; one left behind could be
    // replayed at a later start.
    QVERIFY(TestFiles::entries(space.journal()).isEmpty());
    QCOMPARE(started.coordinator->library()[0].id, other.id);
}

void TestLibraryAndPresets::renameToTheSameName_data() {
    QTest::addColumn<QString>("title");
    QTest::newRow("same title") << "Intro";
    // A leading space and a trailing em space are trimmed, which leaves "Intro" again. The
    // comparison with the old title therefore has to come after the cleaning, or this row would
    // cause a pointless move.
    QTest::newRow("same once made safe") << QStringLiteral(" Intro\u2003");
}

void TestLibraryAndPresets::renameToTheSameName() {
    QFETCH(QString, title);
    const Workspace space = workspace();
    const LibraryItem item = stored(space, "Intro");
    Started started = start({item});
    const QByteArray before = TestFiles::read(at(space, "queue-library.json"));
    const QStringList files = TestFiles::entries(space.root());

    renameNow(*started.coordinator, item, title);
    QCOMPARE(started.coordinator->library()[0].title, QStringLiteral("Intro"));
    QCOMPARE(TestFiles::read(at(space, "queue-library.json")), before);
    QCOMPARE(TestFiles::entries(space.root()), files);
    // The journal folder is expected to be absent and not merely empty, so the rename returned
    // before it began any record.
    QVERIFY(!QFileInfo::exists(space.journal()));
}

void TestLibraryAndPresets::renameFailures() {
    const Workspace space = workspace();
    const LibraryItem missing = stored(space, "Missing");
    QFile::remove(space.outputURL(missing));
    // Has a file on disk but is left out of the start below, so it stands for an item deleted
    // before its rename began.
    const LibraryItem unlisted = stored(space, "Unlisted");
    Started started = start({missing});
    const QByteArray before = TestFiles::read(at(space, "queue-library.json"));
    // Turns the result into a short word, which lets a thrown platform error and a quiet return be
    // compared in the same way.
    const auto rename = [&](const LibraryItem& item) {
        return outcome([&] { renameNow(*started.coordinator, item, QStringLiteral("New")); });
    };

    QCOMPARE(rename(missing), "platform");
    QCOMPARE(started.coordinator->library()[0].title, QStringLiteral("Missing"));
    // An item no longer in the library is left alone, file and all.
    QCOMPARE(rename(unlisted), "ok");
    QVERIFY(QFileInfo::exists(space.outputURL(unlisted)));
    QCOMPARE(TestFiles::read(at(space, "queue-library.json")), before);
}

void TestLibraryAndPresets::renameAfterFailedRecovery() {
    const Workspace space = workspace();
    const LibraryItem item = stored(space, "Old");
    Started started = startDamaged({item});
    // Listed after the launch, so the comparison covers what the rename does and not what start-up
    // does.
    const QStringList files = TestFiles::entries(space.library());
    QVERIFY_THROWS_EXCEPTION(PlatformError, renameNow(*started.coordinator, item, "New"));
    // No journal record either: none would be replayed while the queue cannot be read.
    QCOMPARE(started.coordinator->library()[0].fileName, item.fileName);
    QCOMPARE(TestFiles::entries(space.library()), files);
    QVERIFY(TestFiles::entries(space.journal()).isEmpty());
    QCOMPARE(TestFiles::read(at(space, "queue-library.json")), QByteArray("{"));
}

void TestLibraryAndPresets::renameHashesOffTheMainThread() {
    const Workspace space = workspace();
    LibraryItem item = stored(space, "Large");
    {
        // The inner scope closes the file, and so flushes it, before the coordinator is started.
        // Opening it for writing also discards the title that stored() put there.
        QFile file(space.outputURL(item));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 128 blocks of 1 << 20 bytes make 134217728 bytes, enough that reading them on the main
        // thread would hold up the event loop noticeably.
        const QByteArray block(1 << 20, 'x');
        for (int i = 0; i < 128; ++i)
            QCOMPARE(file.write(block), block.size());
    }
    Started started = start({item});
    // Created after the large file is written, so that the slow preparation does not count as a
    // stall.
    const Watchdog watchdog;
    renameNow(*started.coordinator, item, QStringLiteral("Larger"), longTaskDeadline);
    QCOMPARE(started.coordinator->library()[0].title, QStringLiteral("Larger"));
    watchdog.verifyTurning(watchdog.elapsed());
}

void TestLibraryAndPresets::deleteWhileRenaming_data() {
    QTest::addColumn<bool>("afterTheMove");
    QTest::newRow("at once") << false;
    QTest::newRow("after the move") << true;
}

// Deletes an item while its rename is suspended, with the item value from before the rename. In
// the second row the file already has its new name, so removing only the old path would leave it
// behind.
void TestLibraryAndPresets::deleteWhileRenaming() {
    QFETCH(bool, afterTheMove);
    const Workspace space = workspace();
    const LibraryItem item = stored(space, "Racing");
    Started started = start({item});
    BatchCoordinator& coordinator = *started.coordinator;
    bool renamed = false;
    // The captures live in the lambda object and not in the coroutine's frame, so the lambda needs
    // a name and has to outlive the task; calling a temporary would leave the resumed coroutine
    // with dangling references.
    const auto renaming = [&]() -> QCoro::Task<> {
        try {
            co_await coordinator.rename(item, QStringLiteral("Renamed"));
        } catch (const PlatformError&) {
            // The file was gone before it could be moved.
        }
        // Set after success and after a platform error alike, as the wait below only needs to know
        // that the rename has finished.
        renamed = true;
    };
    // A QCoro task starts at once and runs up to its first suspension, so the rename is already
    // under way here.
    const QCoro::Task<> task = renaming();
    if (afterTheMove) {
        // Without turning the event loop, so that the rename cannot go on yet.
        const QString moved = space.library() + "/Renamed-" + uuidText(item.id).left(8) + ".m4a";
        // Sleeping handles no events, so a continuation meant for this thread stays pending while
        // the move happens elsewhere. The limit of 5000 ms keeps a move that never comes from
        // hanging the test.
        QDeadlineTimer deadline(5000);
        while (!QFileInfo::exists(moved) && !deadline.hasExpired())
            QThread::msleep(1);
        QVERIFY(QFileInfo::exists(moved));
    }
    // Whichever the rename reached first, the deletion wins and no file is left behind.
    coordinator.deleteItem(item);
    // Turning the event loop lets the rename resume and find its item gone; it must neither put
    // the entry back nor leave the moved file.
    QVERIFY(Harness::waitUntil([&] { return renamed; }));
    QVERIFY(coordinator.library().isEmpty());
    QVERIFY(Harness::storedSnapshot(space).library.isEmpty());
    QCOMPARE(TestFiles::entries(space.library()), QStringList());
}

void TestLibraryAndPresets::markExported() {
    const Workspace space = workspace();
    const LibraryItem first = stored(space, "First");
    const LibraryItem second = stored(space, "Second");
    Started started = start({first, second});
    started.coordinator->markExported(second);
    QVERIFY(started.coordinator->library()[1].exported);
    QVERIFY(!started.coordinator->library()[0].exported);
    QVERIFY(Harness::storedSnapshot(space).library[1].exported);
    // No preset was touched, yet the file appears: marking an item writes the presets along with
    // the queue.
    QVERIFY(QFileInfo::exists(at(space, "presets.json")));

    const QByteArray before = TestFiles::read(at(space, "queue-library.json"));
    // Equal to the first item in all but the id, so a match on any other field would wrongly mark
    // that one. With no match, nothing is written.
    LibraryItem unknown = first;
    unknown.id = QUuid::createUuid();
    started.coordinator->markExported(unknown);
    QCOMPARE(TestFiles::read(at(space, "queue-library.json")), before);
}

void TestLibraryAndPresets::savePresetKeepsAllButAdjustments() {
    const Workspace space = workspace();
    Started started = start();
    const ConversionRecipe recipe = recipeWithEverything();
    started.coordinator->savePreset(QStringLiteral("Voice/Mono"), recipe);

    QCOMPARE(started.coordinator->presets().size(), 1);
    const SavedPreset preset = started.coordinator->presets()[0];
    QCOMPARE(preset.name, QStringLiteral("Voice_Mono"));
    QVERIFY(!preset.favorite);
    // Comparing whole recipes catches any other field that is dropped or altered, without naming
    // each one.
    ConversionRecipe expected = recipe;
    expected.sourceAdjustments.reset();
    QVERIFY(preset.recipe == expected);

    const Json json = Json::parse(TestFiles::read(at(space, "presets.json")).toStdString());
    QCOMPARE(json.size(), std::size_t(1));
    // A new preset has no favorite value at all, and an unset value leaves its key out of the JSON
    // instead of writing false or null.
    QVERIFY(!json[0].contains("favorite"));
    QVERIFY(!json[0]["recipe"].contains("sourceAdjustments"));
    QCOMPARE(json[0]["recipe"]["coverFile"].get<std::string>(), "cover-1.jpg");
    QCOMPARE(json[0]["recipe"]["nameTemplate"].get<std::string>(), "{name}-{part}");
    QCOMPARE(json[0]["id"].get<std::string>(), uuidText(preset.id).toStdString());
}

void TestLibraryAndPresets::savePresetWritesOnlyThePresets() {
    const Workspace space = workspace();
    Started started = startDamaged({});
    // Saving a preset is allowed although the recovery failed, because it need not touch the queue
    // document, which is still damaged afterwards.
    started.coordinator->savePreset(QStringLiteral("After"), ConversionRecipe{});
    QCOMPARE(
        decodeDocument<QList<SavedPreset>>(TestFiles::read(at(space, "presets.json"))).first().name,
        QStringLiteral("After"));
    QCOMPARE(TestFiles::read(at(space, "queue-library.json")), QByteArray("{"));

    m_failing->append(QStringLiteral("presets.json"));
    QVERIFY_THROWS_EXCEPTION(PlatformError, started.coordinator->savePreset("Lost", {}));
    // The failed save throws, yet the preset remains in memory: "After" and "Lost" make two.
    QCOMPARE(started.coordinator->presets().size(), 2);
}

void TestLibraryAndPresets::presetChanges() {
    const Workspace space = workspace();
    Started started = start();
    BatchCoordinator& coordinator = *started.coordinator;
    coordinator.savePreset(QStringLiteral("First"), ConversionRecipe{});
    coordinator.savePreset(QStringLiteral("Second"), ConversionRecipe{});
    // The second preset is the one changed, so an operation that hit the first entry by mistake
    // would be noticed.
    const QUuid id = coordinator.presets()[1].id;
    // Reads the file anew on each call, so the checks that use it prove the change was written and
    // not just held in memory.
    const auto storedPreset = [&] {
        return decodeDocument<QList<SavedPreset>>(TestFiles::read(at(space, "presets.json")))[1];
    };

    coordinator.favoritePreset(id);
    QCOMPARE(storedPreset().favorite, std::optional<bool>(true));
    // The mark goes from unset to true and then to false, never back to unset, which is why the
    // key is now present in the file with the value false.
    coordinator.favoritePreset(id);
    QCOMPARE(storedPreset().favorite, std::optional<bool>(false));
    QVERIFY(TestFiles::read(at(space, "presets.json")).contains(R"("favorite":false)"));

    // The outer spaces are trimmed and the colon is replaced, so " a:b " is stored as "a_b".
    coordinator.renamePreset(id, QStringLiteral(" a:b "));
    QCOMPARE(storedPreset().name, QStringLiteral("a_b"));

    const ConversionRecipe recipe = recipeWithEverything();
    // Only the recipe is replaced, again without its source adjustments; name and favorite keep
    // the values set above.
    coordinator.updatePreset(id, recipe);
    const SavedPreset updated = storedPreset();
    QVERIFY(!updated.recipe.sourceAdjustments);
    QCOMPARE(updated.recipe.format, OutputFormat::wav);
    QCOMPARE(updated.name, QStringLiteral("a_b"));
    QCOMPARE(updated.favorite, std::optional<bool>(false));

    coordinator.removePreset(id);
    QCOMPARE(coordinator.presets().size(), 1);
    QCOMPARE(coordinator.presets()[0].name, QStringLiteral("First"));

    // Removing an unknown id still writes the queue and the presets.
    QFile::remove(at(space, "presets.json"));
    QFile::remove(at(space, "queue-library.json"));
    coordinator.removePreset(QUuid::createUuid());
    QVERIFY(QFileInfo::exists(at(space, "presets.json")));
    QVERIFY(QFileInfo::exists(at(space, "queue-library.json")));

    // A failed write only leaves its mark in lastError; the change stays.
    m_failing->append(QStringLiteral("presets.json"));
    // Unlike savePreset, which throws on the same failure, renaming reports it only through
    // lastError.
    coordinator.renamePreset(coordinator.presets()[0].id, QStringLiteral("Kept"));
    QCOMPARE(coordinator.presets()[0].name, QStringLiteral("Kept"));
    QCOMPARE(coordinator.lastError(), L("error.diskFull"));
}

void TestLibraryAndPresets::presetsNotFound() {
    const Workspace space = workspace();
    Started started = start();
    BatchCoordinator& coordinator = *started.coordinator;
    coordinator.savePreset(QStringLiteral("Only"), ConversionRecipe{});
    const QByteArray before = TestFiles::read(at(space, "presets.json"));
    // With the queue document removed, its absence at the end shows that none of the three calls
    // wrote it. Removing an unknown preset, by contrast, does write.
    QFile::remove(at(space, "queue-library.json"));
    const QUuid unknown = QUuid::createUuid();
    coordinator.renamePreset(unknown, QStringLiteral("X"));
    coordinator.favoritePreset(unknown);
    coordinator.updatePreset(unknown, recipeWithEverything());
    QCOMPARE(TestFiles::read(at(space, "presets.json")), before);
    QVERIFY(!QFileInfo::exists(at(space, "queue-library.json")));
}

// The moc include has to follow because the class with Q_OBJECT is defined in this .cpp and not in
// a header.
QTEST_GUILESS_MAIN(TestLibraryAndPresets)
#include "tst_libraryandpresets.moc"
