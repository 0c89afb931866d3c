#include "CoordinatorHarness.h"
#include "EditorDraft.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

// A child process works through a queue of short real conversions and is killed at random
// moments, again and again; each start repairs what the last one left. Nothing may be lost,
// doubled or torn.

namespace {

const char childArgument[] = "--work-through-queue";
constexpr int kills = 32;

// The child: starts the coordinator as the app does, puts the jobs a kill interrupted back into
// the queue, and runs it until no queued job is left.
int workThroughQueue(const QString& root) {
    BatchCoordinator coordinator{Workspace(root)};
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (coordinator.recovering())
            return;
        if (coordinator.recoveryFailed()) {
            std::fprintf(stderr, "recovery failed: %s\n", qPrintable(coordinator.lastError()));
            QCoreApplication::exit(2);
            return;
        }
        static bool started = false;
        if (!started) {
            started = true;
            for (const ConversionJob& job : coordinator.jobs()) {
                if (job.state == JobState::interrupted)
                    coordinator.retry(job.id);
            }
            coordinator.run();
            return;
        }
        const QList<ConversionJob> jobs = coordinator.jobs();
        if (coordinator.activeID().isNull() &&
            std::none_of(jobs.cbegin(), jobs.cend(),
                         [](const ConversionJob& job) { return job.state == JobState::queued; }))
            QCoreApplication::exit(0);
    });
    poll.start(5);
    return QCoreApplication::exec();
}

// Every document in the root decodes as it is: no write was torn.
void verifyDocumentsWhole(const Workspace& workspace, const QString& where) {
    const QString snapshot = workspace.root() + QStringLiteral("/queue-library.json");
    if (QFileInfo::exists(snapshot))
        QVERIFY2((decodeDocument<QueueSnapshot>(TestFiles::read(snapshot)), true),
                 qPrintable(where));
    const QString presets = workspace.root() + QStringLiteral("/presets.json");
    if (QFileInfo::exists(presets))
        QVERIFY2((decodeDocument<QList<SavedPreset>>(TestFiles::read(presets)), true),
                 qPrintable(where));
    for (const QString& name : TestFiles::entries(workspace.root()))
        QVERIFY2(!name.contains(QStringLiteral(".damaged-")), qPrintable(where + ": " + name));
}

} // namespace

class TestQueueCrashSafety : public QObject {
    Q_OBJECT

private slots:
    void killedQueueLosesNothing();
};

void TestQueueCrashSafety::killedQueueLosesNothing() {
    const QTemporaryDir dir;
    const Workspace workspace(dir.filePath(QStringLiteral("root")));
    workspace.prepare();
    const MediaSource first = Harness::toneSource(workspace, QStringLiteral("First.wav"), 0.4);
    const MediaSource second = Harness::toneSource(workspace, QStringLiteral("Second.wav"), 0.3);
    // Keeps work waiting: whenever the queue has run dry, four more jobs join it, as an
    // enqueue would.
    const auto topUp = [&] {
        QueueSnapshot stored = Harness::storedSnapshot(workspace);
        if (std::any_of(stored.jobs.cbegin(), stored.jobs.cend(), [](const ConversionJob& job) {
                return job.state == JobState::queued || job.state == JobState::interrupted;
            }))
            return;
        for (const OutputFormat format :
             {OutputFormat::mp3, OutputFormat::m4a, OutputFormat::wav, OutputFormat::aiff})
            stored.jobs.append(
                Harness::jobFor(stored.jobs.size() % 8 < 4 ? first : second, format));
        workspace.save(stored, QueueDocuments::snapshotName);
    };
    Harness::writeSnapshot(workspace, {});

    const auto startChild = [&](QProcess& child) {
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(childArgument), workspace.root()});
        QVERIFY(child.waitForStarted(10'000));
    };
    int finishedEarly = 0;
    for (int killed = 0; killed < kills;) {
        QVERIFY2(finishedEarly < 3 * kills, "the child always finished before its kill");
        const QString where = QStringLiteral("after kill %1").arg(killed);
        topUp();
        QProcess child;
        startChild(child);
        if (child.waitForFinished(int(QRandomGenerator::global()->bounded(50, 1500)))) {
            ++finishedEarly;
            QCOMPARE(child.exitCode(), 0);
        } else {
            ++killed;
            child.kill();
            QVERIFY(child.waitForFinished(10'000));
        }
        verifyDocumentsWhole(workspace, where);
        if (QTest::currentTestFailed())
            return;
    }

    // A last start without a kill finishes whatever is left.
    QProcess child;
    startChild(child);
    QVERIFY(child.waitForFinished(120'000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    verifyDocumentsWhole(workspace, QStringLiteral("at the end"));

    const QueueSnapshot stored = Harness::storedSnapshot(workspace);
    QCOMPARE_GE(stored.jobs.size(), 8);
    QSet<QString> files;
    for (const ConversionJob& job : stored.jobs) {
        QCOMPARE(job.state, JobState::ready);
        QCOMPARE(job.outputID, std::optional<QUuid>(job.id));
        const auto item = std::find_if(stored.library.cbegin(), stored.library.cend(),
                                       [&](const LibraryItem& item) { return item.id == job.id; });
        QVERIFY(item != stored.library.cend());
        QVERIFY(QFileInfo::exists(workspace.outputURL(*item)));
        files.insert(item->fileName);
    }
    QCOMPARE(stored.library.size(), stored.jobs.size());
    // One file per job, and no file the library does not list.
    const QStringList inLibrary = TestFiles::entries(workspace.library());
    QCOMPARE(inLibrary.size(), files.size());
    QCOMPARE(QSet<QString>(inLibrary.cbegin(), inLibrary.cend()), files);
    // No record is left; a save's hidden temporary cut off by a kill may be.
    QCOMPARE(TestFiles::entries(workspace.journal()).filter(QRegularExpression("^[^.]")),
             QStringList());
    qInfo("%d jobs, %d kills; %d starts got through the queue before their kill",
          int(stored.jobs.size()), kills, finishedEarly);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], childArgument) == 0)
        return workThroughQueue(QString::fromLocal8Bit(argv[2]));
    TestQueueCrashSafety test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_queuecrashsafety.moc"
