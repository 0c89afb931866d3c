/*
 * Each test lays out a workspace folder as an earlier run could have left it, builds a coordinator
 * over it and compares what the coordinator holds in memory with what is on disk. The usual order
 * is prepare, save the documents, leave promotions pending, start, then settle. Between start and
 * settle a test sees what the constructor loaded; after settle it sees what recovery repaired,
 * saved and swept. Jobs, library items and journal records are tied together by a shared id, so
 * tests copy an item's id into a job to link them. The steered conversion records any job that
 * starts.
 */
#include "CoordinatorHarness.h"
#include "FaultyFileSystem.h"
#include "Localization.h"
#include "PlatformError.h"
#include "ReferenceDate.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

// Start-up, the repair through the journal, the source sweep and the refusal after a queue
// that could not be read.

namespace {

using Harness::job;

// Keeps the background state next to the coordinator so a test can read the counters after handing
// the background object over. Members are destroyed in reverse order, so the coordinator goes
// before the conversion whose `this` its callback captured; keep it declared last.
struct Started {
    std::shared_ptr<FakeBackgroundTime::State> background =
        std::make_shared<FakeBackgroundTime::State>();
    std::unique_ptr<FakeConversion> fake;
    std::unique_ptr<BatchCoordinator> coordinator;
};

// Returns without settling, so the caller can still inspect the coordinator as its constructor
// left it. Moving the result out is fine for the captured `this`, because the conversion lives on
// the heap and keeps its address.
Started start(const Workspace& workspace) {
    Started started;
    started.fake = std::make_unique<FakeConversion>(workspace);
    started.coordinator = std::make_unique<BatchCoordinator>(
        workspace, std::make_unique<FakeBackgroundTime>(started.background),
        started.fake->conversion());
    return started;
}

QString at(const Workspace& workspace, const QString& name) {
    return workspace.root() + QLatin1Char('/') + name;
}

// The ids of jobs or library items, in order.
template <typename T> QList<QUuid> idsOf(const QList<T>& values) {
    QList<QUuid> ids;
    for (const T& value : values)
        ids.append(value.id);
    return ids;
}

// Every call makes a new id, and its first eight characters go into the file name, so two items
// titled "A" still get different files, such as "A-1b2c3d4e.mp3" and "A-9f8e7d6c.mp3". Tests that
// need a linked job copy the id from here.
LibraryItem item(const QString& title = QStringLiteral("Item")) {
    LibraryItem item;
    item.id = QUuid::createUuid();
    item.title = title;
    item.fileName =
        title + QStringLiteral("-") + uuidText(item.id).left(8) + QStringLiteral(".mp3");
    return item;
}

// Fails every move into the library.
std::shared_ptr<FaultyFileSystem> refusingMoves(const Workspace& workspace) {
    // Copied into the callback by value, since the file system may outlive the workspace reference
    // passed in.
    const QString library = workspace.library();
    return std::make_shared<FaultyFileSystem>(
        [library](int, FileSystem::Operation operation, const QString& path) {
            // Both rename and link are refused, so neither way of putting a file in place
            // succeeds. Other operations, and paths outside the library, get 0 and go through,
            // which lets the journal record be written before the move fails.
            return (operation == FileSystem::Operation::rename ||
                    operation == FileSystem::Operation::link) &&
                           path.startsWith(library)
                       ? EIO
                       : 0;
        });
}

// Leaves the item's promotion pending: its record written and its file in the library, as a
// crash between the move and the booking leaves them, or, when `moved` is false, still in
// "Temporary", as a crash between the record and the move leaves it.
void pendingPromotion(const Workspace& workspace, const LibraryItem& item, bool moved = true) {
    // The id in the name keeps work files apart when one test leaves several promotions pending.
    const QString work = workspace.temporary() + QStringLiteral("/work-") + uuidText(item.id);
    TestFiles::write(work, "abc");
    // `item()` sets no size, so the three bytes of "abc" are filled in on a copy before the
    // promotion is recorded.
    LibraryItem sized = item;
    sized.bytes = 3;
    // Promoting writes the record and moves the file. Nothing here acknowledges the record
    // afterwards, and that is what leaves the promotion pending for the next start.
    if (moved) {
        workspace.promoteValidated(sized, work);
        return;
    }
    // A second workspace over the same root carries the failing file system, so the caller's own
    // workspace keeps working normally. The promotion has to throw here; if it succeeded, the file
    // would be in the library and the case would be the moved one.
    QVERIFY_THROWS_EXCEPTION(PlatformError,
                             Workspace(workspace.root(), std::nullopt, refusingMoves(workspace))
                                 .promoteValidated(sized, work));
}

} // namespace

// Slots ending in `_data` supply rows for the slot of the same name, which Qt Test then runs once
// per row.
class TestCoordinatorStartup : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row. Replacing the optional deletes the
    // previous directory, so no test sees files left by another.
    void init() { m_dir.emplace(); }

    void firstStartWritesOnlyThroughRecovery();
    void legacyListsMoveIntoTheSnapshot();
    void snapshotWinsOverLegacyLists();
    void jobsLeftConvertingComeBackInterrupted();
    void unreadableQueueStopsEveryQueueWrite_data();
    void unreadableQueueStopsEveryQueueWrite();
    void unreadablePresetsGiveAnEmptyList();
    void failedPreparationIsRecordedAndStartGoesOn();
    void recoveryBooksPendingPromotions();
    void journalCases_data();
    void journalCases();
    void recoveryFailures_data();
    void recoveryFailures();
    void sweepSparesWhatIsStillNamed();
    void severalWaitersSeeTheRecoveryEnd();

private:
    // Each call gives a workspace over the same path, so several of them in one test see the same
    // files. The "root" folder does not exist until something prepares it.
    Workspace workspace() const { return Workspace(m_dir->path() + QStringLiteral("/root")); }

    std::optional<QTemporaryDir> m_dir;
};

// The constructor may create folders but no document; the empty snapshot appears once recovery has
// run.
void TestCoordinatorStartup::firstStartWritesOnlyThroughRecovery() {
    const Workspace space = workspace();
    Started started = start(space);
    BatchCoordinator& coordinator = *started.coordinator;
    QVERIFY(coordinator.recovering());
    QVERIFY(coordinator.lastError().isNull());
    QVERIFY(QFileInfo(space.library()).isDir());
    // Compared before the event loop turns, so a queue file written by the constructor itself
    // would show up here.
    QCOMPARE(TestFiles::entries(space.root()),
             QStringList({"Library", "Sources", "Temporary", "Waveforms"}));

    // Attached when `recovering()` is already true, so the single signal counted below is the
    // change to false.
    QSignalSpy recovering(&coordinator, &BatchCoordinator::recoveringChanged);
    Harness::settle(coordinator);
    QVERIFY(!coordinator.recovering());
    QCOMPARE(recovering.count(), 1);
    QVERIFY(!coordinator.recoveryFailed());
    QCOMPARE(TestFiles::read(at(space, "queue-library.json")),
             QByteArray(R"({"jobs":[],"library":[]})"));
    QCOMPARE(TestFiles::entries(space.root()),
             QStringList({"Library", "Sources", "Temporary", "Waveforms", "queue-library.json"}));
}

// Without a snapshot the two separate lists are loaded, in order, and recovery stores them
// together in the snapshot.
void TestCoordinatorStartup::legacyListsMoveIntoTheSnapshot() {
    const Workspace space = workspace();
    space.prepare();
    const QList<ConversionJob> jobs = {job(), job(JobState::failed)};
    const QList<LibraryItem> library = {item("A"), item("B")};
    space.save(jobs, QStringLiteral("jobs.json"));
    space.save(library, QStringLiteral("library.json"));
    // Taken before the start to prove that the old files are read but neither rewritten nor
    // removed.
    const QByteArray jobsBytes = TestFiles::read(at(space, "jobs.json"));
    const QByteArray libraryBytes = TestFiles::read(at(space, "library.json"));

    Started started = start(space);
    QCOMPARE(idsOf(started.coordinator->jobs()), idsOf(jobs));
    QCOMPARE(idsOf(started.coordinator->library()), idsOf(library));
    Harness::settle(*started.coordinator);
    const QueueSnapshot stored = Harness::storedSnapshot(space);
    QCOMPARE(idsOf(stored.jobs), idsOf(jobs));
    QCOMPARE(idsOf(stored.library), idsOf(library));
    QCOMPARE(TestFiles::read(at(space, "jobs.json")), jobsBytes);
    QCOMPARE(TestFiles::read(at(space, "library.json")), libraryBytes);
}

// The old library holds an item while the snapshot's library is empty. An empty result shows that
// the snapshot replaces both lists as a whole and an empty half is not filled from the old file.
void TestCoordinatorStartup::snapshotWinsOverLegacyLists() {
    const Workspace space = workspace();
    space.prepare();
    space.save(QList<ConversionJob>{job()}, QStringLiteral("jobs.json"));
    space.save(QList<LibraryItem>{item()}, QStringLiteral("library.json"));
    const QList<ConversionJob> jobs = {job(JobState::ready)};
    Harness::writeSnapshot(space, jobs, {});

    Started started = start(space);
    QCOMPARE(idsOf(started.coordinator->jobs()), idsOf(jobs));
    QVERIFY(started.coordinator->library().isEmpty());
}

// The three states of a job at work, analyzing, converting and validating, become interrupted;
// failed and queued pass through unchanged.
void TestCoordinatorStartup::jobsLeftConvertingComeBackInterrupted() {
    const Workspace space = workspace();
    space.prepare();
    QList<ConversionJob> jobs = {job(JobState::analyzing), job(JobState::converting),
                                 job(JobState::validating), job(JobState::failed),
                                 job(JobState::queued)};
    // An error code on a job whose state will change shows that the change leaves the other field
    // alone.
    jobs[1].errorCode = QStringLiteral("corrupt");
    Harness::writeSnapshot(space, jobs);
    const QByteArray before = TestFiles::read(at(space, "queue-library.json"));

    Started started = start(space);
    const QList<JobState> expected = {JobState::interrupted, JobState::interrupted,
                                      JobState::interrupted, JobState::failed, JobState::queued};
    for (int i = 0; i < jobs.size(); ++i)
        QCOMPARE(started.coordinator->jobs()[i].state, expected[i]);
    QCOMPARE(started.coordinator->jobs()[1].errorCode, jobs[1].errorCode);
    // The new states exist in memory at this point; the file follows during recovery.
    QCOMPARE(TestFiles::read(at(space, "queue-library.json")), before);

    Harness::settle(*started.coordinator);
    const QueueSnapshot stored = Harness::storedSnapshot(space);
    for (int i = 0; i < jobs.size(); ++i)
        QCOMPARE(stored.jobs[i].state, expected[i]);
    // Nothing starts the queue at launch.
    QTest::qWait(20);
    // The conversion notes a job's id before it first suspends, so if the queued fifth job had
    // been started during the wait, it would be listed here.
    QVERIFY(started.fake->started.isEmpty());
}

// Two kinds of damage are covered: the snapshot is cut off in the middle of its JSON, while the
// ".previous" copy is valid JSON with a number where the list of jobs belongs.
void TestCoordinatorStartup::unreadableQueueStopsEveryQueueWrite_data() {
    QTest::addColumn<bool>("withPrevious");
    QTest::newRow("damaged, no copy") << false;
    QTest::newRow("damaged, damaged copy") << true;
}

// A damaged snapshot falls back to the old job list for display, but counts as a failed recovery.
// From then on queue changes are not written, so the damaged file stays as it was found.
void TestCoordinatorStartup::unreadableQueueStopsEveryQueueWrite() {
    QFETCH(bool, withPrevious);
    const Workspace space = workspace();
    space.prepare();
    const QList<ConversionJob> legacy = {job(), job(JobState::failed)};
    space.save(legacy, QStringLiteral("jobs.json"));
    TestFiles::write(at(space, "queue-library.json"), R"({"jobs":[)");
    if (withPrevious)
        TestFiles::write(at(space, "queue-library.json.previous"), R"({"jobs":1})");
    // The later comparison with this list catches any added or renamed file, not just a change to
    // the snapshot.
    const QStringList filesBefore = TestFiles::entries(space.root());

    Started started = start(space);
    BatchCoordinator& coordinator = *started.coordinator;
    QVERIFY(coordinator.recoveryFailed());
    QVERIFY(!coordinator.lastError().isEmpty());
    QCOMPARE(idsOf(coordinator.jobs()), idsOf(legacy));
    Harness::settle(coordinator);
    QVERIFY(!coordinator.recovering());

    // Every change stays in memory only.
    QSignalSpy errors(&coordinator, &BatchCoordinator::lastErrorChanged);
    // The cancellation takes effect in memory even though it cannot be saved; the refused save is
    // reported through `lastError`, with one signal.
    coordinator.cancel(legacy[0].id);
    QCOMPARE(coordinator.jobs()[0].state, JobState::cancelled);
    QCOMPARE(coordinator.lastError(), L("error.diskFull"));
    QCOMPARE(errors.count(), 1);
    // Retrying moves the failed job to queued, which would normally make it eligible to run. The
    // checks after the wait show that it stays queued: no conversion starts and no background time
    // is requested.
    coordinator.retry(legacy[1].id);
    QCOMPARE(coordinator.jobs()[1].state, JobState::queued);
    QTest::qWait(30);
    QVERIFY(started.fake->started.isEmpty());
    QCOMPARE(started.background->begun, 0);
    QCOMPARE(coordinator.jobs()[1].state, JobState::queued);
    QCOMPARE(TestFiles::read(at(space, "queue-library.json")), QByteArray(R"({"jobs":[)"));
    QCOMPARE(TestFiles::entries(space.root()), filesBefore);
}

// Unlike a damaged queue, damaged presets neither fail the recovery nor set an error; the list is
// simply empty.
void TestCoordinatorStartup::unreadablePresetsGiveAnEmptyList() {
    const Workspace space = workspace();
    space.prepare();
    TestFiles::write(at(space, "presets.json"), "[{");
    Started started = start(space);
    QVERIFY(started.coordinator->presets().isEmpty());
    QVERIFY(!started.coordinator->recoveryFailed());
    Harness::settle(*started.coordinator);
    QVERIFY(started.coordinator->lastError().isNull());
}

void TestCoordinatorStartup::failedPreparationIsRecordedAndStartGoesOn() {
    // The root's place is taken by a file: no folder can be made.
    const QString root = m_dir->path() + QStringLiteral("/root");
    TestFiles::write(root, "not a folder");
    // The constructor must not throw here: the error is kept in `lastError` and the queue starts
    // empty. Settling then shows that recovery still ends, so a waiter does not hang on an
    // unusable root.
    Started started = start(Workspace(root));
    QVERIFY(!started.coordinator->lastError().isEmpty());
    QVERIFY(started.coordinator->jobs().isEmpty());
    Harness::settle(*started.coordinator);
    QVERIFY(!started.coordinator->recovering());
}

// Four pending promotions meet a library of two items and a queue of three jobs. One replaces an
// item with the same id, two are new and belong to jobs, and one has lost its file. The library
// therefore grows from two to four.
void TestCoordinatorStartup::recoveryBooksPendingPromotions() {
    const Workspace space = workspace();
    space.prepare();
    const LibraryItem known = item("Known");
    const LibraryItem replaced = item("Old title");
    // Same id, new title and file name: recovery has to match by id to replace the old entry
    // rather than add a second one.
    LibraryItem renamed = replaced;
    renamed.title = QStringLiteral("New title");
    renamed.fileName = QStringLiteral("New title-") + uuidText(replaced.id).left(8) + ".mp3";
    const LibraryItem first = item("First");
    const LibraryItem second = item("Second");
    const LibraryItem gone = item("Gone");
    // This job first comes back as interrupted, and the failed one below stays failed; both must
    // end as ready because their output exists.
    ConversionJob converting = job(JobState::converting);
    converting.id = second.id;
    ConversionJob failed = job(JobState::failed);
    failed.id = first.id;
    failed.errorCode = QStringLiteral("encode");
    const ConversionJob other = job(JobState::queued);
    Harness::writeSnapshot(space, {converting, failed, other}, {known, replaced});

    pendingPromotion(space, first);
    pendingPromotion(space, renamed);
    pendingPromotion(space, second);
    pendingPromotion(space, gone);
    // The work file has already been moved, so removing the output leaves the record with no file
    // in either place.
    QFile::remove(space.outputURL(gone));

    Started started = start(space);
    BatchCoordinator& coordinator = *started.coordinator;
    Harness::settle(coordinator);
    QVERIFY(coordinator.lastError().isNull());
    QVERIFY(!coordinator.recoveryFailed());

    // The replaced item keeps its place; the others go to the front, the last restored first.
    const QList<LibraryItem> library = coordinator.library();
    QCOMPARE(library.size(), 4);
    QCOMPARE(library[2].id, known.id);
    QCOMPARE(library[3].title, QStringLiteral("New title"));
    // Compared as a set because the test does not fix which of the two records is handled first.
    QCOMPARE(QSet<QUuid>({library[0].id, library[1].id}), QSet<QUuid>({first.id, second.id}));
    const QList<ConversionJob> jobs = coordinator.jobs();
    QCOMPARE(jobs[0].state, JobState::ready);
    QCOMPARE(jobs[0].outputID, std::optional<QUuid>(second.id));
    QCOMPARE(jobs[1].state, JobState::ready);
    QCOMPARE(jobs[1].outputID, std::optional<QUuid>(first.id));
    // The code from the earlier failure stays on the job although its state is now ready.
    QCOMPARE(jobs[1].errorCode, std::optional<QString>("encode"));
    QCOMPARE(jobs[2].state, JobState::queued);

    const QueueSnapshot stored = Harness::storedSnapshot(space);
    QCOMPARE(idsOf(stored.library), idsOf(library));
    QCOMPARE(stored.jobs[0].state, JobState::ready);
    // Only the record whose file is gone stays; nothing came of it.
    QCOMPARE(TestFiles::entries(space.journal()), QStringList({uuidText(gone.id) + ".json"}));
}

// `record` says how the disk is arranged before the start, `restored` whether the item must reach
// the library.
void TestCoordinatorStartup::journalCases_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("restored");
    QTest::addColumn<QString>("left"); // what stays in the journal: "", "record", "set aside"
    QTest::newRow("file moved") << "moved" << true << "";
    QTest::newRow("file still waiting") << "waiting" << true << "";
    QTest::newRow("file gone") << "gone" << false << "record";
    QTest::newRow("file changed") << "changed" << false << "set aside";
    QTest::newRow("record unreadable") << "unreadable" << false << "set aside";
}

void TestCoordinatorStartup::journalCases() {
    QFETCH(QString, record);
    QFETCH(bool, restored);
    QFETCH(QString, left);
    const Workspace space = workspace();
    space.prepare();
    const LibraryItem pending = item("Pending");
    ConversionJob converting = job(JobState::converting);
    converting.id = pending.id;
    Harness::writeSnapshot(space, {converting});
    // The journal names a record after the item's id, which lets the unreadable case overwrite
    // exactly this one.
    const QString recordPath = space.journal() + "/" + uuidText(pending.id) + ".json";
    // Only "waiting" keeps the file in the temporary folder. The other cases start from a
    // completed move and then damage one part of it.
    pendingPromotion(space, pending, record != "waiting");
    if (record == "gone")
        QFile::remove(space.outputURL(pending));
    // "abd" has the same length as "abc", so comparing sizes could not tell them apart; the
    // content has to be checked.
    if (record == "changed")
        TestFiles::write(space.outputURL(pending), "abd");
    if (record == "unreadable")
        TestFiles::write(recordPath, "{");

    Started started = start(space);
    Harness::settle(*started.coordinator);
    // A lost file, a changed file or an unreadable record costs that one item, but does not count
    // as a failed recovery.
    QVERIFY(!started.coordinator->recoveryFailed());
    QCOMPARE(started.coordinator->library().size(), restored ? 1 : 0);
    QCOMPARE(started.coordinator->jobs()[0].state,
             restored ? JobState::ready : JobState::interrupted);
    QCOMPARE(Harness::storedSnapshot(space).library.size(), restored ? 1 : 0);
    // In the waiting case this shows that recovery itself finished the move into the library.
    if (restored)
        QCOMPARE(TestFiles::read(space.outputURL(pending)), QByteArray("abc"));
    // A booked promotion leaves the journal empty, a missing file leaves its record under its own
    // name, and a record that cannot be used is kept under a name containing ".damaged-".
    const QStringList journal = TestFiles::entries(space.journal());
    if (left.isEmpty())
        QCOMPARE(journal, QStringList());
    else if (left == "record")
        QCOMPARE(journal, QStringList({uuidText(pending.id) + ".json"}));
    else
        QVERIFY(journal.size() == 1 && journal[0].contains(".damaged-"));
}

// The rows break recovery at three successive steps: moving the file, saving the snapshot, and
// removing the record.
void TestCoordinatorStartup::recoveryFailures_data() {
    QTest::addColumn<QString>("failing");
    QTest::newRow("promotion recovery") << "move";
    QTest::newRow("snapshot save") << "snapshot";
    QTest::newRow("acknowledgement") << "record";
}

void TestCoordinatorStartup::recoveryFailures() {
    QFETCH(QString, failing);
    // Used to arrange the disk and to read it back. The coordinator gets another workspace over
    // the same root with the failing file system, so the faults do not disturb the test's own
    // reads.
    const Workspace healthy = workspace();
    healthy.prepare();
    const LibraryItem pending = item("Pending");
    ConversionJob converting = job(JobState::converting, QStringLiteral("old.wav"));
    converting.id = pending.id;
    Harness::writeSnapshot(healthy, {converting});
    // Three days old and named by no job, this file would be removed if the sweep ran, so its
    // survival shows that the sweep was skipped.
    const QString old = healthy.sources() + QStringLiteral("/stale.wav");
    TestFiles::write(old, "x");
    TestFiles::setModified(old, QDateTime::currentSecsSinceEpoch() - 3 * 86400);

    std::shared_ptr<FaultyFileSystem> files;
    if (failing == "move") {
        // The record is written but the file never reached the library.
        pendingPromotion(healthy, pending, false);
        files = refusingMoves(healthy);
    } else {
        pendingPromotion(healthy, pending);
        const QString part = failing == "snapshot" ? QStringLiteral("queue-library.json")
                                                   : QStringLiteral("OutputJournal/");
        files = std::make_shared<FaultyFileSystem>(
            [part](int, FileSystem::Operation, const QString& path) {
                // Matching any part of the path also covers names built on the snapshot's, such as
                // its ".previous" copy.
                return path.contains(part) ? EIO : 0;
            });
    }
    const QByteArray snapshotBefore = TestFiles::read(at(healthy, "queue-library.json"));

    Started started = start(Workspace(healthy.root(), std::nullopt, files));
    BatchCoordinator& coordinator = *started.coordinator;
    Harness::settle(coordinator);
    QVERIFY(coordinator.recoveryFailed());
    QVERIFY(!coordinator.lastError().isEmpty());
    // The sweep does not run after a failed recovery.
    QVERIFY(QFileInfo::exists(old));
    // The record survives all three failures, so the promotion is still on file.
    QVERIFY(!TestFiles::entries(healthy.journal()).isEmpty());
    if (failing == "move") {
        // Without the move there is no output to book, so the job stays interrupted and the
        // library empty.
        QCOMPARE(coordinator.jobs()[0].state, JobState::interrupted);
        QVERIFY(coordinator.library().isEmpty());
    } else {
        // Repairs made in memory stay.
        QCOMPARE(coordinator.jobs()[0].state, JobState::ready);
        QCOMPARE(coordinator.library().size(), 1);
    }
    // The snapshot is saved before the record is acknowledged. A failure at the record thus leaves
    // the booking on disk, while the two earlier failures leave the old snapshot byte for byte.
    if (failing == "record")
        QCOMPARE(Harness::storedSnapshot(healthy).jobs[0].state, JobState::ready);
    else
        QCOMPARE(TestFiles::read(at(healthy, "queue-library.json")), snapshotBefore);
}

// A source file stays while an unfinished job or the draft names it, and a cover while a job,
// preset or draft does. Files that nothing names go once they are old enough.
void TestCoordinatorStartup::sweepSparesWhatIsStillNamed() {
    const Workspace space = workspace();
    space.prepare();
    QList<ConversionJob> jobs = {
        job(JobState::ready, "ready.wav"), job(JobState::cancelled, "cancelled.wav"),
        job(JobState::queued, "queued.wav"), job(JobState::failed, "failed.wav"),
        job(JobState::converting, "interrupted.wav")};
    // The job is ready, so its source may go, yet its cover must stay.
    jobs[0].recipe.coverFile = QStringLiteral("cover-ready.jpg");
    Harness::writeSnapshot(space, jobs);
    SavedPreset preset;
    preset.recipe.coverFile = QStringLiteral("cover-preset.jpg");
    space.save(QList<SavedPreset>{preset}, QStringLiteral("presets.json"));
    EditorDraft draft;
    draft.sources = job(JobState::queued, "draft.wav").sources;
    draft.recipe.coverFile = QStringLiteral("cover-draft.jpg");
    space.save(draft, QStringLiteral("draft.json"));

    const QStringList kept = {"queued.wav",      "failed.wav",      "interrupted.wav",
                              "draft.wav",       "cover-ready.jpg", "cover-preset.jpg",
                              "cover-draft.jpg", "young.wav"};
    const QStringList gone = {"ready.wav", "cancelled.wav", "unnamed.wav"};
    for (const QString& name : kept + gone) {
        const QString path = space.sources() + QLatin1Char('/') + name;
        TestFiles::write(path, "x");
        // Two days is old enough to be swept. "young.wav" keeps its fresh time and is named
        // nowhere, so its age alone spares it.
        if (name != "young.wav")
            TestFiles::setModified(path, QDateTime::currentSecsSinceEpoch() - 2 * 86400);
    }

    Started started = start(space);
    Harness::settle(*started.coordinator);
    QVERIFY(started.coordinator->lastError().isNull());
    QStringList expected = kept;
    // The test does not write this file, but it belongs to the prepared folder and has to survive
    // the sweep too.
    expected.append(QStringLiteral("CACHEDIR.TAG"));
    expected.sort();
    QCOMPARE(TestFiles::entries(space.sources()), expected);
}

void TestCoordinatorStartup::severalWaitersSeeTheRecoveryEnd() {
    Started started = start(workspace());
    BatchCoordinator& coordinator = *started.coordinator;
    int ended = 0;
    bool recoveringAfterWait = false;
    // The coroutines use the captures stored in this lambda after they suspend, so it must stay
    // alive until they have ended.
    const auto wait = [&]() -> QCoro::Task<> {
        co_await coordinator.awaitRecovery();
        // Accumulated with "or", so one waiter resumed too early is remembered whatever the later
        // ones see.
        recoveringAfterWait = recoveringAfterWait || coordinator.recovering();
        ++ended;
    };
    const QCoro::Task<> first = wait();
    const QCoro::Task<> second = wait();
    QVERIFY(Harness::waitUntil([&] { return ended == 2; }));
    // Once ended, waiting returns at once.
    const QCoro::Task<> third = wait();
    // No event loop turn lies between the call and this check, so the third waiter must have run
    // to its end inside the call.
    QCOMPARE(ended, 3);
    QVERIFY(!recoveringAfterWait);
}

// Runs without a GUI but with a core application, which supplies the event loop that recovery and
// the timed waits depend on.
QTEST_GUILESS_MAIN(TestCoordinatorStartup)
#include "tst_coordinatorstartup.moc"
