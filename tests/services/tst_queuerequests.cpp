/*
 * Puts work into a BatchCoordinator through enqueue and convertOne, over a fake conversion that
 * the tests hold back, release or make fail. Qt Test calls init before each test function and data
 * row, which gives it a new directory and an empty list of failing paths; start then writes a
 * snapshot and launches the coordinator over it. The tests compare the jobs in memory with the
 * snapshot read back from disk and with the ids the fake has started. Paths are made to fail after
 * the launch, so that the start-up's own writes get through.
 */
#include "CoordinatorHarness.h"
#include "Outcome.h"
#include "PlatformError.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <stdexcept>
#include <stop_token>

// Requests that put work into the queue: the editor's batch and the shortcuts' one-off job.

namespace {

using Harness::idsOf;
using Harness::Started;

// Describes a source without writing a file for it; the fake conversion stands in for the real
// one, so the description is enough.
MediaSource source(const QString& originalName, double duration) {
    MediaSource source;
    source.originalName = originalName;
    source.relativePath = originalName;
    // The one track is number 0, which is why a recipe that asks for extra track 1 is refused
    // below.
    source.tracks = {AudioTrackInfo{0, QStringLiteral("lpcm"), std::nullopt, 44100, 2, duration}};
    source.duration = duration;
    return source;
}

// Returns a copy, so the result keeps its values while the queue moves on. An unknown id gives
// nullopt; the tests dereference the result unchecked because they pass ids they have just read
// from the queue.
std::optional<ConversionJob> jobWith(const BatchCoordinator& coordinator, const QUuid& id) {
    for (const ConversionJob& job : coordinator.jobs())
        if (job.id == id)
            return job;
    return std::nullopt;
}

// The one-off job's outcome as text: "ok", an AudioError's code, or "cancellation".
QString ending(QCoro::Task<LibraryItem>&& task) {
    // An exception that ends the task comes out of awaitTask and is turned into text here. Types
    // other than the two below, such as PlatformError, pass through to the test.
    try {
        awaitTask(std::move(task), longTaskDeadline);
        return QStringLiteral("ok");
    } catch (const AudioError& error) {
        // This is also the way out for a job cancelled through the queue: its caller sees an
        // AudioError. "cancellation" is left for a caller who stopped the request through its own
        // token.
        return error.rawValue();
    } catch (const CancellationError&) {
        return QStringLiteral("cancellation");
    }
}

using Edit = std::function<void(ConversionRecipe&)>;

} // namespace

class TestQueueRequests : public QObject {
    Q_OBJECT

private slots:
    void init();

    void enqueueAppendsSavesAndRuns();
    void enqueueRefusalsChangeNothing_data();
    void enqueueRefusalsChangeNothing();
    void enqueueSaveFailureRestoresTheQueue_data();
    void enqueueSaveFailureRestoresTheQueue();

    void convertOneReturnsTheItem();
    void convertOneFailures_data();
    void convertOneFailures();
    void convertOneCancelledByTheCaller_data();
    void convertOneCancelledByTheCaller();
    void convertOneSaveFailure();

private:
    // Built anew on each call; the instances share the directory and m_failing, so a path added
    // later also affects the workspace a running coordinator holds.
    Workspace workspace() const;
    // With settle false it returns while the start-up repair may still be going on.
    Started start(const QList<ConversionJob>& jobs = {}, bool settle = true) const;

    // Optional so that init can replace it: emplace removes the former directory with its files
    // first.
    std::optional<QTemporaryDir> m_dir;
    // What the workspace's file system should refuse. One test adds a full path, another a bare
    // file name.
    std::shared_ptr<QStringList> m_failing;
};

void TestQueueRequests::init() {
    m_dir.emplace();
    // A new list rather than a cleared one, so a workspace left from an earlier row keeps its own.
    m_failing = std::make_shared<QStringList>();
    workspace().prepare();
}

Workspace TestQueueRequests::workspace() const {
    return Harness::breakableWorkspace(m_dir->path() + QStringLiteral("/root"), m_failing);
}

Started TestQueueRequests::start(const QList<ConversionJob>& jobs, bool settle) const {
    // The snapshot has to be on disk before the launch, because the coordinator reads its queue
    // from there.
    Harness::writeSnapshot(workspace(), jobs);
    return Harness::launch(workspace(), settle);
}

void TestQueueRequests::enqueueAppendsSavesAndRuns() {
    const ConversionJob earlier = Harness::job(JobState::failed);
    Started started = start({earlier}, false);
    BatchCoordinator& coordinator = *started.coordinator;
    // Started jobs wait until holding is lifted, so the order can be checked before the first one
    // ends.
    started.fake->holding = true;
    // Paused beforehand to show that enqueue resumes the queue by itself.
    coordinator.setPaused(true);
    ConversionRecipe recipe;
    recipe.extraFormats = {OutputFormat::wav};

    // No wait for the start-up repair: the jobs are there and saved at once.
    QVERIFY(coordinator.recovering());
    // Two sources in two formats give four jobs behind the earlier one: A in the recipe's own
    // format at 1, A as wav at 2, then B's pair at 3 and 4. Formats turn over faster than sources.
    coordinator.enqueue({source("A.wav", 10), source("B.wav", 20)}, recipe, false);
    const QList<ConversionJob> jobs = coordinator.jobs();
    QCOMPARE(jobs.size(), 5);
    QCOMPARE(jobs[0].id, earlier.id);
    QCOMPARE(jobs[1].sources[0].originalName, QStringLiteral("A.wav"));
    QCOMPARE(jobs[2].recipe.format, OutputFormat::wav);
    QCOMPARE(jobs[4].sources[0].originalName, QStringLiteral("B.wav"));
    // Compared before the event loop turns again, so the save must have happened inside enqueue.
    QCOMPARE(idsOf(Harness::storedSnapshot(workspace()).jobs), idsOf(jobs));
    QVERIFY(!coordinator.paused());

    // The runner takes the new jobs in order once the repair has ended.
    QVERIFY(Harness::waitUntil([&] { return !started.fake->started.isEmpty(); }));
    QCOMPARE(started.fake->started[0], jobs[1].id);
    started.fake->holding = false;
    // Four items for the four new jobs; the failed job in front is passed over and adds none.
    QVERIFY(Harness::waitUntil([&] { return coordinator.library().size() == 4; }));
    QCOMPARE(coordinator.jobs()[0].state, JobState::failed);
}

// Each row hands enqueue a request it must refuse as a whole, with the code of the AudioError it
// throws.
void TestQueueRequests::enqueueRefusalsChangeNothing_data() {
    QTest::addColumn<QList<MediaSource>>("sources");
    QTest::addColumn<bool>("merge");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("code");

    const QList<MediaSource> two = {source("A.wav", 10), source("B.wav", 20)};
    QTest::addRow("no sources") << QList<MediaSource>{} << false << Edit([](auto&) {})
                                << "missingSource";
    QTest::addRow("merge with a split")
        << two << true << Edit([](auto& r) { r.splitSeconds = 5; }) << "invalidSettings";
    QTest::addRow("missing track")
        << two << false << Edit([](auto& r) { r.extraTracks = QList<qint64>{1}; }) << "noAudio";
    // The longer source comes first on purpose: a range up to 15 s fits B's 20 s and passes A's 10
    // s, so checking the first source alone would let it through.
    QTest::addRow("range past the second source")
        << QList{source("B.wav", 20), source("A.wav", 10)} << false << Edit([](auto& r) {
               r.range = AudioRange{0, 15'000'000};
           })
        << "invalidRange";
    QTest::addRow("1001 jobs") << two << false << Edit([](auto& r) {
        // (100 + 200) parts in the recipe's own format and three extra ones come to 1200 jobs.
        r.splitSeconds = 0.1; // 100 parts and 200 parts
        r.extraFormats = {OutputFormat::wav, OutputFormat::aiff};
        r.extraFormats.append(OutputFormat::m4a);
    }) << "tooManyOutputs";
}

void TestQueueRequests::enqueueRefusalsChangeNothing() {
    QFETCH(QList<MediaSource>, sources);
    QFETCH(bool, merge);
    QFETCH(Edit, edit);
    QFETCH(QString, code);

    const QList<ConversionJob> before = {Harness::job(JobState::queued)};
    Started started = start(before);
    BatchCoordinator& coordinator = *started.coordinator;
    // The queue is paused and already holds a queued job, so an enqueue that resumed before
    // refusing would start that job and show up below.
    coordinator.setPaused(true);
    // Kept as raw bytes, so that a difference in any field of the document shows, not just in the
    // job ids.
    const QByteArray stored = TestFiles::read(workspace().root() + "/queue-library.json");
    ConversionRecipe recipe;
    edit(recipe);

    QCOMPARE(outcome([&] { coordinator.enqueue(sources, recipe, merge); }), code);
    QCOMPARE(idsOf(coordinator.jobs()), idsOf(before));
    QCOMPARE(TestFiles::read(workspace().root() + "/queue-library.json"), stored);
    QVERIFY(coordinator.paused());
    // Gives a wrongly woken runner time to start something before the fake is asked.
    QTest::qWait(20);
    QVERIFY(started.fake->started.isEmpty());
}

void TestQueueRequests::enqueueSaveFailureRestoresTheQueue_data() {
    QTest::addColumn<bool>("damaged");
    QTest::newRow("write fails") << false;
    QTest::newRow("queue unreadable at start") << true;
}

void TestQueueRequests::enqueueSaveFailureRestoresTheQueue() {
    QFETCH(bool, damaged);
    const QList<ConversionJob> before = {Harness::job(JobState::queued)};
    const QString document = workspace().root() + "/queue-library.json";
    // The snapshot is cut off after its opening bracket, so it cannot be parsed, while jobs.json
    // still lists the job. The coordinator then starts with that job in memory and recoveryFailed
    // set, and enqueue must not write over the unreadable document.
    if (damaged) {
        workspace().save(before, QStringLiteral("jobs.json"));
        TestFiles::write(document, "[");
    } else {
        Harness::writeSnapshot(workspace(), before);
    }
    Started started = Harness::launch(workspace());
    BatchCoordinator& coordinator = *started.coordinator;
    QCOMPARE(coordinator.recoveryFailed(), damaged);
    if (!damaged)
        m_failing->append(document);
    coordinator.setPaused(true);
    const QByteArray stored = TestFiles::read(document);
    // Created after the pause, so that what it counts comes from enqueue.
    QSignalSpy changes(&coordinator, &BatchCoordinator::jobsChanged);

    QVERIFY_THROWS_EXCEPTION(PlatformError,
                             coordinator.enqueue({source("A.wav", 10)}, ConversionRecipe{}, false));
    QCOMPARE(idsOf(coordinator.jobs()), idsOf(before));
    // The list ends as it began, but listeners must still be told, or a view could go on showing
    // the withdrawn job.
    QVERIFY(!changes.isEmpty());
    QCOMPARE(TestFiles::read(document), stored);
    QVERIFY(coordinator.paused());
}

void TestQueueRequests::convertOneReturnsTheItem() {
    Started started = start();
    BatchCoordinator& coordinator = *started.coordinator;
    // Given to enqueue, this recipe would make 10 parts in three formats, 30 jobs; convertOne must
    // keep it as one.
    ConversionRecipe recipe;
    recipe.extraFormats = {OutputFormat::wav, OutputFormat::aiff};
    recipe.splitSeconds = 1;

    const LibraryItem item =
        awaitTask(coordinator.convertOne(source("A.wav", 10), recipe), longTaskDeadline);
    // One job with the recipe as given: nothing is fanned out.
    QCOMPARE(coordinator.jobs().size(), 1);
    const ConversionJob job = coordinator.jobs()[0];
    QCOMPARE(item.id, job.id);
    QVERIFY(job.recipe == recipe);
    QCOMPARE(job.state, JobState::ready);
    QCOMPARE(coordinator.library()[0].id, item.id);
}

// An empty failure means that the test cancels the job instead, and converting then says whether
// before or after it has started. code is what the caller gets, stored what the job keeps.
void TestQueueRequests::convertOneFailures_data() {
    QTest::addColumn<std::function<void()>>("failure");
    QTest::addColumn<bool>("converting");
    QTest::addColumn<QString>("code");
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<JobState>("state");

    QTest::addRow("audio error") << std::function<void()>([] {
        throw AudioError(AudioError::Code::noAudio);
    }) << true << "noAudio" << std::optional<QString>("noAudio")
                                 << JobState::failed;
    QTest::addRow("any other error")
        << std::function<void()>([] { throw std::runtime_error("boom"); }) << true << "encode"
        << std::optional<QString>("encode") << JobState::failed;
    // Without a failure the job is cancelled through the queue screen.
    QTest::addRow("cancelled while queued") << std::function<void()>() << false << "encode"
                                            << std::optional<QString>() << JobState::cancelled;
    QTest::addRow("cancelled while converting")
        << std::function<void()>() << true << "cancelled" << std::optional<QString>("cancelled")
        << JobState::cancelled;
}

void TestQueueRequests::convertOneFailures() {
    QFETCH(std::function<void()>, failure);
    QFETCH(bool, converting);
    QFETCH(QString, code);
    QFETCH(std::optional<QString>, stored);
    QFETCH(JobState, state);

    Started started = start();
    BatchCoordinator& coordinator = *started.coordinator;
    FakeConversion& fake = *started.fake;
    fake.holding = true;
    // A job ahead of it keeps the one-off job queued until released.
    coordinator.enqueue({source("First.wav", 10)}, ConversionRecipe{}, false);
    const QUuid first = coordinator.jobs()[0].id;

    QCoro::Task<LibraryItem> task = coordinator.convertOne(source("A.wav", 10), ConversionRecipe{});
    QVERIFY(Harness::waitUntil([&] { return coordinator.jobs().size() == 2; }));
    const QUuid id = coordinator.jobs()[1].id;
    QCOMPARE(coordinator.jobs()[1].state, JobState::queued);
    if (failure) {
        // Both are set while the first job still blocks the runner, so the second meets its
        // failure as soon as it starts.
        fake.failures.insert(id, failure);
        fake.released.insert(id);
    }
    if (!failure && !converting)
        coordinator.cancel(id);
    // The cancel of the queued case comes before this line; released earlier, the runner could
    // already have taken the second job.
    fake.released.insert(first);
    if (!failure && converting) {
        QVERIFY(Harness::waitUntil([&] { return fake.started.contains(id); }));
        coordinator.cancel(id);
    }

    QCOMPARE(ending(std::move(task)), code);
    // The job stays as the runner booked it: a failure is not turned into a cancellation.
    const ConversionJob job = *jobWith(coordinator, id);
    QCOMPARE(job.state, state);
    QCOMPARE(job.errorCode, stored);
    QCOMPARE(Harness::storedSnapshot(workspace()).jobs[1].state, state);
}

// Pausing decides how a stopped conversion is booked: cancelled in a running queue, interrupted in
// a paused one.
void TestQueueRequests::convertOneCancelledByTheCaller_data() {
    QTest::addColumn<bool>("converting");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<JobState>("state");
    QTest::newRow("while queued") << false << false << JobState::cancelled;
    QTest::newRow("while converting") << true << false << JobState::cancelled;
    QTest::newRow("while converting, queue paused") << true << true << JobState::interrupted;
}

void TestQueueRequests::convertOneCancelledByTheCaller() {
    QFETCH(bool, converting);
    QFETCH(bool, paused);
    QFETCH(JobState, state);

    Started started = start();
    BatchCoordinator& coordinator = *started.coordinator;
    FakeConversion& fake = *started.fake;
    fake.holding = true;
    if (!converting)
        coordinator.enqueue({source("First.wav", 10)}, ConversionRecipe{}, false);

    std::stop_source caller;
    QCoro::Task<LibraryItem> task =
        coordinator.convertOne(source("A.wav", 10), ConversionRecipe{}, caller.get_token());
    // Read without waiting: a QCoro task starts running when it is created, and the test relies on
    // the job being queued before the first suspension. Otherwise last() would be the job ahead,
    // or the list empty.
    const QUuid id = coordinator.jobs().last().id;
    if (converting)
        QVERIFY(Harness::waitUntil([&] { return fake.started.contains(id); }));
    else
        QVERIFY(Harness::waitUntil([&] { return !fake.started.isEmpty(); }));
    // Set before the stop, since the booking depends on whether the queue is paused at that time.
    coordinator.setPaused(paused);
    caller.request_stop();

    QCOMPARE(ending(std::move(task)), "cancellation");
    // The task may end before the runner has booked the job, so the state is waited for.
    QVERIFY(Harness::waitUntil([&] { return jobWith(coordinator, id)->state == state; }));
    QCOMPARE(fake.started.contains(id), converting);
    QVERIFY(coordinator.library().isEmpty());
    // Lets the job ahead finish. The library is checked before this, because that job adds an item
    // of its own.
    fake.holding = false;
    QVERIFY(Harness::waitUntil([&] { return coordinator.activeID().isNull(); }));
}

void TestQueueRequests::convertOneSaveFailure() {
    Started started = start();
    BatchCoordinator& coordinator = *started.coordinator;
    // Paused first to show that a request whose save fails does not resume the queue, as a
    // successful enqueue does.
    coordinator.setPaused(true);
    m_failing->append(QStringLiteral("queue-library.json"));

    // Unlike enqueue, which takes its jobs back when the save fails, convertOne leaves the job in
    // the list.
    QVERIFY_THROWS_EXCEPTION(
        PlatformError, awaitTask(coordinator.convertOne(source("A.wav", 10), ConversionRecipe{})));
    // The job stays queued in memory and nothing runs it.
    QCOMPARE(coordinator.jobs().size(), 1);
    QCOMPARE(coordinator.jobs()[0].state, JobState::queued);
    QVERIFY(coordinator.paused());
    QTest::qWait(20);
    QVERIFY(started.fake->started.isEmpty());
}

QTEST_GUILESS_MAIN(TestQueueRequests)
#include "tst_queuerequests.moc"
