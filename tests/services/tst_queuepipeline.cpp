#include "CoordinatorHarness.h"
#include "DecodedAudio.h"
#include "FaultyFileSystem.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

// The coordinator over the real pipeline: a queue converts to the end while the main thread
// keeps serving its event loop, and so does the recovery while it hashes a large output.

namespace {

// Records the time of every tick of a 10 ms timer on the main thread.
class Watchdog {
public:
    Watchdog() {
        m_clock.start();
        QObject::connect(&m_ticker, &QTimer::timeout,
                         [this] { m_ticks.append(m_clock.elapsed()); });
        m_ticker.start(10);
    }

    qint64 elapsed() const { return m_clock.elapsed(); }
    // The longest time the loop went without a tick, up to now.
    qint64 longestGap() const {
        qint64 longest = 0;
        qint64 last = 0;
        for (const qint64 tick : m_ticks + QList<qint64>{m_clock.elapsed()}) {
            longest = std::max(longest, tick - last);
            last = tick;
        }
        return longest;
    }

private:
    QElapsedTimer m_clock;
    QTimer m_ticker;
    QList<qint64> m_ticks;
};

} // namespace

class TestQueuePipeline : public QObject {
    Q_OBJECT

private slots:
    void queueRunsToTheEnd();
    void recoveryHashesOffTheMainThread();
};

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
    const Watchdog watchdog;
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
    QCOMPARE_LT(watchdog.longestGap(), 200);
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

    const Watchdog watchdog;
    BatchCoordinator coordinator(workspace);
    Harness::settle(coordinator);
    QCOMPARE(coordinator.library().size(), 1);
    QCOMPARE_LT(watchdog.longestGap(), 200);
    // Long enough to have shown a blocked loop.
    QCOMPARE_GT(watchdog.elapsed(), 200);
}

QTEST_GUILESS_MAIN(TestQueuePipeline)
#include "tst_queuepipeline.moc"
