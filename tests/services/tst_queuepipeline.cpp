#include "CoordinatorHarness.h"
#include "DecodedAudio.h"
#include "FaultyFileSystem.h"
#include "PrivateMount.h"
#include "Watchdog.h"
#include "WriterRows.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

// The coordinator over the real pipeline: a queue converts to the end while the main thread
// keeps serving its event loop, and so does the recovery while it hashes a large output; a volume
// that fills up is told as such whichever step wrote last.

class TestQueuePipeline : public QObject {
    Q_OBJECT

private slots:
    void queueRunsToTheEnd();
    void mainThreadTurnsWhileConverting();
    void recoveryHashesOffTheMainThread();
    void takenLibraryNameFailsWithValidation();
    void destroyedWhileConverting();
    void fullVolumeFailsAsDiskFull_data();
    void fullVolumeFailsAsDiskFull();
};

namespace {

// Before any thread starts, so that the pipeline's threads share the test's mounts.
const QString mountsUnavailable = PrivateMount::available();

} // namespace

void TestQueuePipeline::queueRunsToTheEnd() {
    const QTemporaryDir dir;
    const Workspace workspace(dir.filePath(QStringLiteral("root")));
    workspace.prepare();
    const MediaSource source = Harness::toneSource(workspace, QStringLiteral("Tone.wav"), 1.5);
    const QList<ConversionJob> jobs = {Harness::jobFor(source, OutputFormat::mp3),
                                       Harness::jobFor(source, OutputFormat::m4a),
                                       Harness::jobFor(source, OutputFormat::wav)};
    Harness::writeSnapshot(workspace, jobs);

    // The real facility: without a system bus its grant is simply invalid.
    BatchCoordinator coordinator(workspace);
    Harness::settle(coordinator);
    QList<JobState> stages;
    connect(&coordinator, &BatchCoordinator::jobsChanged, [&] {
        const JobState state = coordinator.jobs()[0].state;
        if (stages.isEmpty() || stages.last() != state)
            stages.append(state);
    });
    coordinator.run();
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QList<ConversionJob> now = coordinator.jobs();
            return std::all_of(now.cbegin(), now.cend(), [](const ConversionJob& job) {
                return job.state == JobState::ready;
            });
        },
        60'000));
    QVERIFY(Harness::waitUntil([&] { return coordinator.activeID().isNull(); }));
    QVERIFY(coordinator.lastError().isNull());

    QCOMPARE(stages,
             QList<JobState>({JobState::converting, JobState::validating, JobState::ready}));
    QCOMPARE(coordinator.library().size(), 3);
    for (int i = 0; i < jobs.size(); ++i) {
        const LibraryItem item = coordinator.library()[jobs.size() - 1 - i];
        QCOMPARE(item.id, jobs[i].id);
        QCOMPARE(coordinator.jobs()[i].outputID, std::optional<QUuid>(item.id));
        QCOMPARE(item.format, jobs[i].recipe.format);
        const DecodedAudio decoded = decodeWithFFmpeg(workspace.outputURL(item));
        QCOMPARE(decoded.frames, qint64(1.5 * 44100));
    }
    const QueueSnapshot stored = Harness::storedSnapshot(workspace);
    QCOMPARE(stored.library.size(), 3);
    QCOMPARE(stored.jobs[2].state, JobState::ready);
    QCOMPARE(TestFiles::entries(workspace.journal()), QStringList());
}

void TestQueuePipeline::mainThreadTurnsWhileConverting() {
    const QTemporaryDir dir;
    const Workspace workspace(dir.filePath(QStringLiteral("root")));
    workspace.prepare();
    const MediaSource source = Harness::toneSource(workspace, QStringLiteral("Long.wav"), 30);
    Harness::writeSnapshot(workspace, {Harness::jobFor(source, OutputFormat::mp3)});
    BatchCoordinator coordinator(workspace);
    Harness::settle(coordinator);
    const Watchdog watchdog;
    coordinator.run();
    QVERIFY(
        QTest::qWaitFor([&] { return coordinator.jobs()[0].state == JobState::ready; }, 60'000));
    watchdog.verifyTurning(watchdog.elapsed());
}

void TestQueuePipeline::recoveryHashesOffTheMainThread() {
    const QTemporaryDir dir;
    const Workspace workspace(dir.filePath(QStringLiteral("root")));
    workspace.prepare();
    LibraryItem item;
    item.id = QUuid::createUuid();
    item.fileName = QStringLiteral("Large.wav");
    const QString work = workspace.temporary() + QStringLiteral("/work.wav");
    {
        QFile file(work);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'x');
        for (int i = 0; i < 256; ++i)
            QCOMPARE(file.write(block), block.size());
        item.bytes = file.size();
    }
    workspace.promoteValidated(item, work);

    // Only the hashing is watched: the saves after it run on the main thread by design.
    std::optional<Watchdog> watchdog;
    qint64 firstSave = -1;
    const auto saves =
        std::make_shared<FaultyFileSystem>([&](int, FileSystem::Operation, const QString& path) {
            if (firstSave < 0 && watchdog && path.contains(QStringLiteral("queue-library")))
                firstSave = watchdog->elapsed();
            return 0;
        });
    BatchCoordinator coordinator(Workspace(workspace.root(), std::nullopt, saves));
    watchdog.emplace();
    Harness::settle(coordinator, longTaskDeadline);
    QCOMPARE(coordinator.library().size(), 1);
    QVERIFY(firstSave > 0);
    watchdog->verifyTurning(firstSave);
}

void TestQueuePipeline::takenLibraryNameFailsWithValidation() {
    // A ready job whose item left the library while its file stayed: converting it again
    // would need the same library name, which is never replaced.
    const QTemporaryDir dir;
    const Workspace workspace(dir.filePath(QStringLiteral("root")));
    workspace.prepare();
    const MediaSource source = Harness::toneSource(workspace, QStringLiteral("Tone.wav"), 0.3);
    ConversionJob ready = Harness::jobFor(source, OutputFormat::wav);
    ready.state = JobState::ready;
    ready.outputID = ready.id;
    Harness::writeSnapshot(workspace, {ready});
    const QString taken = workspace.library() + QStringLiteral("/Tone-") +
                          uuidText(ready.id).left(8) + QStringLiteral(".wav");
    TestFiles::write(taken, "kept");

    BatchCoordinator coordinator(workspace);
    Harness::settle(coordinator);
    coordinator.retry(ready.id);
    QVERIFY(
        QTest::qWaitFor([&] { return coordinator.jobs()[0].state == JobState::failed; }, 30'000));
    QCOMPARE(coordinator.jobs()[0].errorCode, std::optional<QString>("validation"));
    QCOMPARE(coordinator.jobs()[0].outputID, std::optional<QUuid>(ready.id));
    QCOMPARE(TestFiles::read(taken), QByteArray("kept"));
    QVERIFY(coordinator.library().isEmpty());
}

void TestQueuePipeline::destroyedWhileConverting() {
    const QTemporaryDir dir;
    const Workspace workspace(dir.filePath(QStringLiteral("root")));
    workspace.prepare();
    const MediaSource source = Harness::toneSource(workspace, QStringLiteral("Long.wav"), 60);
    const ConversionJob queued = Harness::jobFor(source, OutputFormat::mp3);
    Harness::writeSnapshot(workspace, {queued});
    auto coordinator = std::make_unique<BatchCoordinator>(workspace);
    Harness::settle(*coordinator);
    coordinator->run();
    QVERIFY(Harness::waitUntil([&] { return coordinator->progress() > 0; }));

    // The conversion stops instead of waiting for a main thread that is gone.
    QElapsedTimer clock;
    clock.start();
    coordinator.reset();
    QCOMPARE_LT(clock.elapsed(), 5000);
    // What the conversion left queued for the main thread finds nothing to touch.
    QVERIFY(Harness::postedEventsHandled());
    QCOMPARE(Harness::storedSnapshot(workspace).jobs[0].state, JobState::converting);
    QVERIFY(TestFiles::entries(workspace.library()).isEmpty());
}

void TestQueuePipeline::fullVolumeFailsAsDiskFull_data() {
    addWriterRows();
}

// The free-space check passes (the workspace's own volume has room) but "Temporary" fills up
// during the encode: the job fails as diskFull, not as the encoder's catch-all, and leaves no
// work file behind.
void TestQueuePipeline::fullVolumeFailsAsDiskFull() {
    QFETCH(OutputFormat, format);
    QFETCH(bool, fastExtract);
    if (!mountsUnavailable.isEmpty())
        QSKIP(qPrintable(mountsUnavailable));
    const QTemporaryDir dir;
    const Workspace workspace(dir.filePath(QStringLiteral("root")));
    workspace.prepare();
    MediaSource source;
    if (fastExtract) {
        MediaFixtures(workspace.sources())
            .write(QStringLiteral("Music.m4a"), MediaFixtures::Format::m4a,
                   makeTone(3 * 44100, 2, 44100, 440, 0.5f), 44100, 2);
        source = MediaProbe().inspect(workspace.sources() + QStringLiteral("/Music.m4a"),
                                      QStringLiteral("Music.m4a"), QStringLiteral("Music.m4a"));
    } else {
        source = Harness::toneSource(workspace, QStringLiteral("Tone.wav"), 3);
    }
    ConversionJob job = Harness::jobFor(source, format);
    job.recipe.fastExtract = fastExtract;
    Harness::writeSnapshot(workspace, {job});
    const PrivateMount full = PrivateMount::small(workspace.temporary(), 8 * 1024);

    BatchCoordinator coordinator(workspace);
    Harness::settle(coordinator);
    coordinator.run();
    QVERIFY(
        QTest::qWaitFor([&] { return coordinator.jobs()[0].state == JobState::failed; }, 30'000));
    QCOMPARE(coordinator.jobs()[0].errorCode, std::optional<QString>("diskFull"));
    QStringList left = TestFiles::entries(workspace.temporary());
    left.removeAll(QStringLiteral("CACHEDIR.TAG"));
    QCOMPARE(left, QStringList());
}

QTEST_GUILESS_MAIN(TestQueuePipeline)
#include "tst_queuepipeline.moc"
