/*
 * Runs a BatchCoordinator over a fake conversion and fake background time and checks what it books
 * in memory, in its signals and on disk. A test calls start with the jobs to store, or
 * startHolding to stop inside the first one, then steers through the fake: holding, released,
 * failures and returning. Work goes on in the event loop, so results are awaited with waitUntil,
 * mostly for activeID to become null. The coordinator uses the conversion made by the fake and
 * must be destroyed before it. Tests about disk writes pass a workspace whose file system records
 * or fails single operations.
 */
#include "CoordinatorHarness.h"
#include "FaultyFileSystem.h"
#include "Localization.h"
#include "PlatformError.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

// The queue runner against a conversion the tests steer: order, pause, cancel, retry, the
// expiry of background time, and what reaches the disk.

namespace {

using Harness::job;
using Harness::waitUntil;

// For tests in which a job and a library item must share an id, as a converted job and its item
// do.
ConversionJob jobWithId(JobState state, const QUuid& id) {
    ConversionJob made = job(state);
    made.id = id;
    return made;
}

} // namespace

class TestQueueRunner : public QObject {
    Q_OBJECT

private slots:
    void init();
    // Runs after each test function and data row, also after a failed check has left the function
    // early.
    void cleanup();

    void runsQueuedJobsInOrder();
    void runWhileBusyStartsNoSecondRunner();
    void onlyQueuedJobsRun();
    void pauseLetsTheRunningJobFinish();
    void cancelRunningJob_data();
    void cancelRunningJob();
    void cancelIdleJobKeepsItsCode();
    void failuresAreBookedWithTheirCode_data();
    void failuresAreBookedWithTheirCode();
    void retry();
    void retryOfReadyJob();
    void expiryInterruptsAndPauses();
    void noGrantStillConverts();
    void repeatedStageWritesNothing();
    void existingItemLeavesLibraryUnchanged();
    void diskSequenceOfOneJob();
    void saveFailureAtEveryStep();

private:
    // A plain workspace on the real disk. Tests with a faulty file system hand theirs to start and
    // still read back through this one.
    Workspace workspace() const { return Workspace(m_dir->path() + QStringLiteral("/root")); }
    // Starts a coordinator over the jobs and waits for its recovery.
    BatchCoordinator& start(const QList<ConversionJob>& jobs,
                            const QList<LibraryItem>& library = {},
                            std::optional<Workspace> over = std::nullopt);
    // Starts the coordinator and runs the queue up to the first job, which then waits for the
    // test to let it finish.
    BatchCoordinator& startHolding(const QList<ConversionJob>& jobs);
    // Reads the disk, not the coordinator's memory, so a booking that was not saved shows up.
    QueueSnapshot stored() const { return Harness::storedSnapshot(workspace()); }
    // An unknown id gives a default-made job, so a comparison on it works with default values
    // instead of crashing.
    ConversionJob jobIn(const QUuid& id) const;

    std::optional<QTemporaryDir> m_dir;
    // Shared with the FakeBackgroundTime inside the coordinator, so the tests can count grants and
    // fire an expiry from outside.
    std::shared_ptr<FakeBackgroundTime::State> m_background;
    std::unique_ptr<FakeConversion> m_fake;
    // Declared after the fake it converts through, so that it is also destroyed first if cleanup
    // did not run.
    std::unique_ptr<BatchCoordinator> m_coordinator;
};

void TestQueueRunner::init() {
    m_dir.emplace();
    // Starts the begun and ended counts at zero for each row.
    m_background = std::make_shared<FakeBackgroundTime::State>();
}

void TestQueueRunner::cleanup() {
    // The coordinator goes first: it holds the conversion that the fake handed out.
    m_coordinator.reset();
    m_fake.reset();
}

BatchCoordinator& TestQueueRunner::start(const QList<ConversionJob>& jobs,
                                         const QList<LibraryItem>& library,
                                         std::optional<Workspace> over) {
    // The same workspace serves the snapshot, the fake and the coordinator, so a recorded or
    // failing disk sees the work of all three.
    const Workspace space = over.value_or(workspace());
    space.prepare();
    Harness::writeSnapshot(space, jobs, library);
    // Replaces the former fake, so a test that starts twice has to reset m_coordinator before the
    // second call.
    m_fake = std::make_unique<FakeConversion>(space);
    m_coordinator = std::make_unique<BatchCoordinator>(
        space, std::make_unique<FakeBackgroundTime>(m_background), m_fake->conversion());
    // Recovery ends here and the queue stays idle until the test calls run or retry. The returned
    // reference holds until m_coordinator is reset or replaced.
    Harness::settle(*m_coordinator);
    return *m_coordinator;
}

BatchCoordinator& TestQueueRunner::startHolding(const QList<ConversionJob>& jobs) {
    BatchCoordinator& coordinator = start(jobs);
    // Set before run, or the first job could finish before the test looks at it.
    m_fake->holding = true;
    coordinator.run();
    // qFail records the failure but does not leave the test, so the coordinator is returned either
    // way.
    if (!waitUntil([&] { return m_fake->started.size() == 1; }))
        QTest::qFail("the first job never started", __FILE__, __LINE__);
    return coordinator;
}

// Returns a copy of the job as it is now; call it again after each step rather than keeping the
// result.
ConversionJob TestQueueRunner::jobIn(const QUuid& id) const {
    for (const ConversionJob& job : m_coordinator->jobs()) {
        if (job.id == id)
            return job;
    }
    return {};
}

void TestQueueRunner::runsQueuedJobsInOrder() {
    const QList<ConversionJob> jobs = {job(), job(JobState::failed), job(), job()};
    BatchCoordinator& coordinator = start(jobs);
    // activeID is null before the first job starts as well as after the last one ends, so the wait
    // below also asks for at least one change.
    QSignalSpy active(&coordinator, &BatchCoordinator::activeIDChanged);
    coordinator.run();
    QVERIFY(waitUntil([&] { return coordinator.activeID().isNull() && active.count() > 0; }));

    QCOMPARE(m_fake->started, QList<QUuid>({jobs[0].id, jobs[2].id, jobs[3].id}));
    QCOMPARE(coordinator.progress(), 0.0);
    // Each job's item went to the front as it was booked.
    QCOMPARE(coordinator.library().size(), 3);
    // The last job converted is in front: the order is the reverse of the queue's.
    QCOMPARE(coordinator.library()[0].id, jobs[3].id);
    QCOMPARE(coordinator.library()[2].id, jobs[0].id);
    for (int i : {0, 2, 3}) {
        QCOMPARE(jobIn(jobs[i].id).state, JobState::ready);
        QCOMPARE(jobIn(jobs[i].id).outputID, std::optional<QUuid>(jobs[i].id));
        QVERIFY(QFileInfo::exists(workspace().outputURL(coordinator.library()[0])));
    }
    QCOMPARE(jobIn(jobs[1].id).state, JobState::failed);
    QCOMPARE(stored().library.size(), 3);
    QCOMPARE(TestFiles::entries(workspace().journal()), QStringList());
    // One grant of background time for each converted job, and each given back; the failed job
    // asks for none.
    QCOMPARE(m_background->begun, 3);
    QCOMPARE(m_background->ended, 3);
    QCOMPARE(m_background->names[0], QStringLiteral("Brevanta audio"));
}

void TestQueueRunner::runWhileBusyStartsNoSecondRunner() {
    const QList<ConversionJob> jobs = {job(), job()};
    BatchCoordinator& coordinator = startHolding(jobs);
    // Paused while the first job is held, so that the following run has a pause to lift.
    coordinator.setPaused(true);
    coordinator.run();
    QVERIFY(!coordinator.paused());
    QCOMPARE(coordinator.activeID(), jobs[0].id);
    m_fake->released = {jobs[0].id, jobs[1].id};
    QVERIFY(waitUntil([&] { return coordinator.activeID().isNull(); }));
    // A second runner would have started a job twice or out of turn.
    QCOMPARE(m_fake->started, QList<QUuid>({jobs[0].id, jobs[1].id}));
}

void TestQueueRunner::onlyQueuedJobsRun() {
    BatchCoordinator& coordinator =
        start({job(JobState::failed), job(JobState::cancelled), job(JobState::interrupted)});
    QSignalSpy jobsSpy(&coordinator, &BatchCoordinator::jobsChanged);
    coordinator.run();
    // Lets a runner that was wrongly scheduled take its turn before the checks.
    QVERIFY(Harness::postedEventsHandled());
    QVERIFY(m_fake->started.isEmpty());
    QCOMPARE(jobsSpy.count(), 0);
    QCOMPARE(m_background->begun, 0);
}

void TestQueueRunner::pauseLetsTheRunningJobFinish() {
    const QList<ConversionJob> jobs = {job(), job()};
    BatchCoordinator& coordinator = startHolding(jobs);
    // The fake has reported half and now waits, so the value stands still.
    QCOMPARE(coordinator.progress(), 0.5);
    coordinator.setPaused(true);
    // The second job is released too, so the pause alone keeps it from starting.
    m_fake->released = {jobs[0].id, jobs[1].id};
    QVERIFY(waitUntil([&] { return coordinator.activeID().isNull(); }));
    QCOMPARE(jobIn(jobs[0].id).state, JobState::ready);
    QCOMPARE(jobIn(jobs[1].id).state, JobState::queued);
    QCOMPARE(coordinator.progress(), 0.0);
    QCOMPARE(m_fake->started.size(), 1);

    coordinator.run(); // resume
    QVERIFY(waitUntil([&] { return jobIn(jobs[1].id).state == JobState::ready; }));
}

// The same cancel is booked as interrupted when the queue is paused; both rows keep the error code
// "cancelled".
void TestQueueRunner::cancelRunningJob_data() {
    QTest::addColumn<bool>("paused");
    QTest::addColumn<JobState>("booked");
    QTest::newRow("running") << false << JobState::cancelled;
    QTest::newRow("while paused") << true << JobState::interrupted;
}

void TestQueueRunner::cancelRunningJob() {
    QFETCH(bool, paused);
    QFETCH(JobState, booked);
    const QList<ConversionJob> jobs = {job(), job()};
    BatchCoordinator& coordinator = startHolding(jobs);
    coordinator.setPaused(paused);
    // Called while the fake holds the job, which is not released: the cancel alone must end the
    // wait.
    coordinator.cancel(jobs[0].id);
    // The runner books the outcome, not cancel itself.
    QCOMPARE(jobIn(jobs[0].id).state, JobState::converting);
    QVERIFY(waitUntil([&] { return jobIn(jobs[0].id).state == booked; }));
    QCOMPARE(jobIn(jobs[0].id).errorCode, std::optional<QString>("cancelled"));
    QCOMPARE(stored().jobs[0].state, booked);
    if (paused) {
        QVERIFY(waitUntil([&] { return coordinator.activeID().isNull(); }));
        QCOMPARE(m_fake->started.size(), 1);
    } else {
        // An unpaused queue moves on to the second job. The fake still holds, so that one needs
        // its own release.
        QVERIFY(waitUntil([&] { return m_fake->started.size() == 2; }));
        m_fake->released.insert(jobs[1].id);
        QVERIFY(waitUntil([&] { return coordinator.activeID().isNull(); }));
    }
    // A grant must be given back after a cancelled job too, not just after a converted one.
    QCOMPARE(m_background->held.size(), 0);
}

// Outside the running job a cancel is booked at once. It changes the state and leaves errorCode
// and outputID as they were.
void TestQueueRunner::cancelIdleJobKeepsItsCode() {
    ConversionJob failed = job(JobState::failed);
    failed.errorCode = QStringLiteral("noAudio");
    ConversionJob ready = job(JobState::ready);
    ready.outputID = ready.id;
    const ConversionJob queued = job();
    BatchCoordinator& coordinator = start({failed, ready, queued});
    for (const ConversionJob& one : {failed, ready, queued})
        coordinator.cancel(one.id);
    // An id the queue does not know is ignored.
    coordinator.cancel(QUuid::createUuid());
    QCOMPARE(jobIn(failed.id).state, JobState::cancelled);
    QCOMPARE(jobIn(failed.id).errorCode, std::optional<QString>("noAudio"));
    QCOMPARE(jobIn(ready.id).state, JobState::cancelled);
    QCOMPARE(jobIn(ready.id).outputID, ready.outputID);
    QCOMPARE(jobIn(queued.id).state, JobState::cancelled);
    QCOMPARE(stored().jobs[2].state, JobState::cancelled);
    // start writes no presets, so the file shows that a cancel saves the presets along with the
    // queue.
    QVERIFY(QFileInfo::exists(workspace().root() + QStringLiteral("/presets.json")));
    // With the queued job cancelled, nothing is left for the runner.
    coordinator.run();
    QVERIFY(Harness::postedEventsHandled());
    QVERIFY(m_fake->started.isEmpty());
}

// An AudioError keeps its own code on the job; other exceptions are booked as "encode".
void TestQueueRunner::failuresAreBookedWithTheirCode_data() {
    QTest::addColumn<std::function<void()>>("failure");
    QTest::addColumn<QString>("code");
    QTest::newRow("audio error") << std::function<void()>([] {
        throw AudioError(AudioError::Code::noAudio);
    }) << "noAudio";
    QTest::newRow("platform error") << std::function<void()>([] {
        // The text names a full disk, but the booking goes by the exception's type, so the code is
        // still "encode".
        throw PlatformError(QStringLiteral("No space left on device"));
    }) << "encode";
    QTest::newRow("other error") << std::function<void()>([] { throw std::bad_alloc(); })
                                 << "encode";
}

void TestQueueRunner::failuresAreBookedWithTheirCode() {
    QFETCH(std::function<void()>, failure);
    QFETCH(QString, code);
    const QList<ConversionJob> jobs = {job(), job()};
    BatchCoordinator& coordinator = start(jobs);
    // Registered before run, because the first job may fail as soon as it starts.
    m_fake->failures.insert(jobs[0].id, failure);
    coordinator.run();
    // The second job becoming ready shows that a failure does not stop the queue.
    QVERIFY(waitUntil([&] { return jobIn(jobs[1].id).state == JobState::ready; }));
    QCOMPARE(jobIn(jobs[0].id).state, JobState::failed);
    QCOMPARE(jobIn(jobs[0].id).errorCode, std::optional<QString>(code));
    QCOMPARE(stored().jobs[0].errorCode, std::optional<QString>(code));
    QCOMPARE(coordinator.library().size(), 1);
}

void TestQueueRunner::retry() {
    ConversionJob failed = job(JobState::failed);
    failed.errorCode = QStringLiteral("corrupt");
    const QList<ConversionJob> jobs = {job(), failed};
    BatchCoordinator& coordinator = startHolding(jobs);
    coordinator.retry(jobs[0].id); // the running job: nothing happens
    QCOMPARE(jobIn(jobs[0].id).state, JobState::converting);
    coordinator.retry(QUuid::createUuid());

    coordinator.setPaused(true);
    // The first job is still converting. The retry queues the failed one and lifts the pause, and
    // the runner already at work picks it up later.
    coordinator.retry(failed.id);
    QVERIFY(!coordinator.paused());
    QCOMPARE(jobIn(failed.id).state, JobState::queued);
    // The old code has to go with the old state, or a queued job would still show "corrupt".
    QCOMPARE(jobIn(failed.id).errorCode, std::nullopt);
    QCOMPARE(stored().jobs[1].state, JobState::queued);
    m_fake->released = {jobs[0].id, failed.id};
    QVERIFY(waitUntil([&] { return jobIn(failed.id).state == JobState::ready; }));
    QCOMPARE(m_fake->started, QList<QUuid>({jobs[0].id, failed.id}));
}

void TestQueueRunner::retryOfReadyJob() {
    // Its item is in the library: converting again would only collide with its own file.
    const QUuid id = QUuid::createUuid();
    ConversionJob ready = jobWithId(JobState::ready, id);
    ready.outputID = id;
    // The item carries the job's id, which is how the library is known to hold the job's output.
    LibraryItem item = FakeConversion::itemFor(ready);
    BatchCoordinator& coordinator = start({ready}, {item});
    QSignalSpy jobsSpy(&coordinator, &BatchCoordinator::jobsChanged);
    coordinator.retry(id);
    QVERIFY(Harness::postedEventsHandled());
    QCOMPARE(jobsSpy.count(), 0);
    QVERIFY(m_fake->started.isEmpty());

    // Once the item is gone the job converts again, keeping its output id meanwhile.
    m_coordinator.reset();
    // The same directory again, with the snapshot rewritten to hold the job but no item.
    start({ready}, {});
    m_fake->holding = true;
    m_coordinator->retry(id);
    QCOMPARE(jobIn(id).state, JobState::queued);
    QCOMPARE(jobIn(id).outputID, std::optional<QUuid>(id));
    // holding is still on, so the job can finish only through this release.
    m_fake->released.insert(id);
    QVERIFY(waitUntil([&] { return m_coordinator->library().size() == 1; }));
}

void TestQueueRunner::expiryInterruptsAndPauses() {
    const QList<ConversionJob> jobs = {job(), job()};
    BatchCoordinator& coordinator = startHolding(jobs);
    QCOMPARE(m_background->held.size(), 1);
    // A copy of the handler: held loses its entry once the grant ends, which may happen while the
    // handler runs.
    const auto expired = m_background->held.begin().value();
    expired();
    QVERIFY(waitUntil([&] { return coordinator.activeID().isNull(); }));
    QVERIFY(coordinator.paused());
    QCOMPARE(jobIn(jobs[0].id).state, JobState::interrupted);
    QCOMPARE(jobIn(jobs[0].id).errorCode, std::optional<QString>("cancelled"));
    QCOMPARE(jobIn(jobs[1].id).state, JobState::queued);
    QCOMPARE(m_background->held.size(), 0);
    // Exactly one: the expiry and the end of the job must not both give the same grant back.
    QCOMPARE(m_background->ended, 1);
}

// Background time is asked for, but a refusal does not stop the conversion, and a grant that was
// not given is not ended.
void TestQueueRunner::noGrantStillConverts() {
    m_background->grant = false;
    const QList<ConversionJob> jobs = {job()};
    BatchCoordinator& coordinator = start(jobs);
    coordinator.run();
    QVERIFY(waitUntil([&] { return jobIn(jobs[0].id).state == JobState::ready; }));
    QVERIFY(waitUntil([&] { return coordinator.activeID().isNull(); }));
    QCOMPARE(m_background->begun, 1);
    QCOMPARE(m_background->ended, 0);
}

void TestQueueRunner::repeatedStageWritesNothing() {
    // The fake reports converting twice: once at 0, once at 0.5. The disk counts the snapshot's
    // writes; it outlives the test function with the coordinator that writes through it.
    const auto snapshotWrites = std::make_shared<std::atomic<int>>(0);
    const auto disk = std::make_shared<FaultyFileSystem>(
        [snapshotWrites](int, FileSystem::Operation operation, const QString& path) {
            // A write reaches its final name by a rename, so renames count finished writes. The
            // leading slash and the match at the end leave out the copy ending in ".previous".
            if (operation == FileSystem::Operation::rename &&
                path.endsWith(QLatin1Char('/') + QueueDocuments::snapshotName))
                ++*snapshotWrites;
            return 0;
        });
    const QList<ConversionJob> jobs = {job()};
    BatchCoordinator& coordinator =
        start(jobs, {}, Workspace(workspace().root(), std::nullopt, disk));
    m_fake->holding = true;
    QSignalSpy progress(&coordinator, &BatchCoordinator::progressChanged);
    QSignalSpy errors(&coordinator, &BatchCoordinator::lastErrorChanged);
    // Writing the snapshot in start and the recovery may have counted already, so the check uses
    // the difference.
    const int before = *snapshotWrites;
    coordinator.run();
    // Progress shows 0.5 once the second report has been booked.
    QVERIFY(waitUntil([&] { return coordinator.progress() == 0.5; }));
    QCOMPARE(stored().jobs[0].state, JobState::converting);
    // The move from queued to converting is saved once; the second report changes the progress and
    // not the stage.
    QCOMPARE(*snapshotWrites - before, 1);
    QCOMPARE(progress.count(), 1); // 0 is no change; 0.5 is
    m_fake->released.insert(jobs[0].id);
    QVERIFY(waitUntil([&] { return coordinator.activeID().isNull(); }));
    QCOMPARE(errors.count(), 0);
}

void TestQueueRunner::existingItemLeavesLibraryUnchanged() {
    const QUuid id = QUuid::createUuid();
    const ConversionJob queued = jobWithId(JobState::queued, id);
    // older has the job's id but its own title and file name, so a replacement by the new item
    // would be seen. other has a different id and shows whether the order is kept.
    LibraryItem older = FakeConversion::itemFor(queued);
    older.title = QStringLiteral("Older");
    older.fileName = QStringLiteral("Older.mp3");
    const LibraryItem other = FakeConversion::itemFor(job());
    BatchCoordinator& coordinator = start({queued}, {other, older});
    QSignalSpy librarySpy(&coordinator, &BatchCoordinator::libraryChanged);
    coordinator.run();
    QVERIFY(waitUntil([&] { return jobIn(id).state == JobState::ready; }));
    QCOMPARE(coordinator.library().size(), 2);
    QCOMPARE(coordinator.library()[1].title, QStringLiteral("Older"));
    // The job becomes ready with its item already listed, so there is no library change to
    // announce.
    QCOMPARE(librarySpy.count(), 0);
}

void TestQueueRunner::diskSequenceOfOneJob() {
    QStringList steps;
    const QString root = workspace().root();
    const auto recording = std::make_shared<FaultyFileSystem>(
        [&](int, FileSystem::Operation operation, const QString& path) {
            // What a reader of the disk can see change: a file appearing under its name or going.
            if (operation == FileSystem::Operation::rename)
                steps.append(QStringLiteral("write ") + QString(path).remove(root + "/"));
            else if (operation == FileSystem::Operation::remove)
                steps.append(QStringLiteral("remove ") + QString(path).remove(root + "/"));
            return 0;
        });
    const ConversionJob queued = job();
    BatchCoordinator& coordinator = start({queued}, {}, Workspace(root, std::nullopt, recording));
    // Drops the steps that start and the recovery took.
    steps.clear();
    coordinator.run();
    // activeID is null before the runner begins too; a recorded step shows that it has.
    QVERIFY(waitUntil([&] { return coordinator.activeID().isNull() && !steps.isEmpty(); }));

    // itemFor gives the same file name for the same job, so the name is known before the fake
    // writes it.
    const QString item = FakeConversion::itemFor(queued).fileName;
    const QString record = QStringLiteral("OutputJournal/") + uuidText(queued.id) + ".json";
    // One full save: for both documents the former version is put under ".previous" before the new
    // one takes the name, so the old content remains if the second step fails.
    const QStringList persist = {"write queue-library.json.previous", "write queue-library.json",
                                 "write presets.json.previous", "write presets.json"};
    QStringList expected = {"write queue-library.json.previous", "write queue-library.json",
                            "write presets.json"}; // converting; no presets were stored yet
    expected << persist;                           // validating
    // The journal record comes before the file. If the process ends between later steps, the next
    // start finds the record and can put the item into the library.
    expected << "write " + record << "write Library/" + item;
    expected << persist; // ready, before the item is in the library
    // This save leaves the presets alone. The record is removed after the snapshot with the item
    // is in place; the other way round, a stop in between would lose the item.
    expected << "write queue-library.json.previous"
             << "write queue-library.json"
             << "remove " + record; // booked: the item in the snapshot, then the record goes
    expected << persist;
    // The whole list is compared, 20 steps in order, so an additional write fails as well as a
    // missing one.
    QCOMPARE(steps, expected);
    QCOMPARE(stored().library.size(), 1);
    QCOMPARE(stored().jobs[0].outputID, std::optional<QUuid>(queued.id));
}

void TestQueueRunner::saveFailureAtEveryStep() {
    // Whichever single step of the booking of a converted job fails, a restart finds the job
    // ready with its item and file; the failure itself is booked on the job or in lastError.
    for (int failing = 1;; ++failing) {
        QVERIFY2(failing < 60, "the booking never finished without a failure");
        const QString where = QStringLiteral("failing step %1").arg(failing);
        m_coordinator.reset();
        // A new directory for each round, so nothing repaired in the last one is found again. The
        // coordinator that used the old one is gone by now.
        m_dir.emplace();
        const QString root = workspace().root();
        int counted = 0;
        bool armed = false;
        const auto faulty =
            std::make_shared<FaultyFileSystem>([&](int, FileSystem::Operation, const QString&) {
                // Counts operations only while armed and fails exactly one. With failing at 3, the
                // first two pass, the third gives EIO and the fourth passes again.
                return armed && ++counted == failing ? EIO : 0;
            });
        const ConversionJob queued = job();
        BatchCoordinator& coordinator = start({queued}, {}, Workspace(root, std::nullopt, faulty));
        // Arms the disk when the fake is about to return, so the steps before that, such as saving
        // the converting stage, are not counted.
        m_fake->returning = [&] { armed = true; };
        coordinator.run();
        // armed must be part of the condition, because activeID is also null before the job
        // starts.
        QVERIFY2(waitUntil([&] { return armed && coordinator.activeID().isNull(); }),
                 qPrintable(where));
        armed = false;
        // The round's step was not reached, so the booking ran clean. If it takes 20 operations,
        // round 21 counts 20 and is the last.
        const bool failedNothing = counted < failing;
        const ConversionJob booked = jobIn(queued.id);
        if (failedNothing) {
            QCOMPARE(booked.state, JobState::ready);
            QVERIFY(coordinator.lastError().isNull());
        } else if (booked.state == JobState::failed) {
            QCOMPARE(booked.errorCode, std::optional<QString>("encode"));
        } else {
            QCOMPARE(booked.state, JobState::ready);
            // A failed save is shown with the disk-full text even though the injected error is
            // EIO.
            QCOMPARE(coordinator.lastError(), L("error.diskFull"));
        }
        // Whatever happened, the item is in memory.
        QCOMPARE(coordinator.library().size(), 1);

        // Stands for the restart: the old coordinator goes, and the new one knows just what is on
        // disk.
        m_coordinator.reset();
        m_fake.reset();
        // It gets a working disk and an empty conversion, so a job found ready was repaired from
        // the journal or the snapshot and not converted again.
        m_coordinator = std::make_unique<BatchCoordinator>(
            workspace(), std::make_unique<FakeBackgroundTime>(m_background),
            BatchCoordinator::Conversion());
        Harness::settle(*m_coordinator);
        QVERIFY2(!m_coordinator->recoveryFailed(), qPrintable(where));
        QVERIFY2(jobIn(queued.id).state == JobState::ready, qPrintable(where));
        QCOMPARE(m_coordinator->library().size(), 1);
        QVERIFY(QFileInfo::exists(workspace().outputURL(m_coordinator->library()[0])));
        // The recovery must also clear the record, or the next start would repair the same item
        // again.
        QCOMPARE(TestFiles::entries(workspace().journal()), QStringList());
        if (failedNothing)
            break;
    }
}

QTEST_GUILESS_MAIN(TestQueueRunner)
#include "tst_queuerunner.moc"
