#include "CoordinatorHarness.h"
#include "EditorDraft.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

// A child process works through a queue of short real conversions and is killed again and again,
// each time just before a chosen step on the disk: a journal record, the move into the library,
// a snapshot or the presets landing, a write cut off. Each start repairs what the last one left.
// Nothing may be lost, doubled or torn.

namespace {

const char childArgument[] = "--work-through-queue";
const QByteArray heldLine = "held before ";

// The n-th step of one kind on the paths that match, where the child stops for its kill.
struct Moment {
    FileSystem::Operation operation;
    QString path; // a pattern
    int occurrence;
};

// Each moment where a crash leaves the journal, the library and the snapshot in a different
// state, some more than once, so that the kills fall in the first job and in later ones.
QList<Moment> plannedMoments() {
    using Operation = FileSystem::Operation;
    const QString recordBegins = QStringLiteral("/OutputJournal/\\..+\\.tmp$");
    const QString recordLands = QStringLiteral("/OutputJournal/[^/.][^/]*\\.json$");
    const QString intoLibrary = QStringLiteral("/Library/[^/]+$");
    const QString snapshotHalfWritten = QStringLiteral("/\\.queue-library\\.json\\..+\\.tmp$");
    const QString snapshotLands = QStringLiteral("/queue-library\\.json$");
    const QString presetsLand = QStringLiteral("/presets\\.json$");
    return {
        {Operation::create, recordBegins, 1},  {Operation::rename, recordLands, 1},
        {Operation::rename, intoLibrary, 1},   {Operation::remove, recordLands, 1},
        {Operation::rename, snapshotLands, 1}, {Operation::write, snapshotHalfWritten, 2},
        {Operation::rename, presetsLand, 2},   {Operation::rename, snapshotLands, 3},
        {Operation::rename, recordLands, 2},   {Operation::rename, intoLibrary, 2},
        {Operation::rename, snapshotLands, 5}, {Operation::remove, recordLands, 3},
        {Operation::create, recordBegins, 3},  {Operation::rename, snapshotLands, 8},
        {Operation::rename, recordLands, 4},   {Operation::write, snapshotHalfWritten, 7},
        {Operation::rename, intoLibrary, 4},   {Operation::rename, snapshotLands, 12},
        {Operation::rename, presetsLand, 9},   {Operation::rename, snapshotLands, 17},
    };
}

// The child's disk: at its moment it says so on standard output and waits for the kill. A child
// whose parent has gone ends by itself.
std::shared_ptr<FaultyFileSystem> holdingAt(const Moment& moment) {
    auto seen = std::make_shared<std::atomic<int>>(0);
    const QRegularExpression pattern(moment.path);
    return std::make_shared<FaultyFileSystem>(
        [moment, pattern, seen](int, FileSystem::Operation operation, const QString& path) {
            if (operation == moment.operation && pattern.match(path).hasMatch() &&
                ++*seen == moment.occurrence) {
                std::printf("%s%s\n", heldLine.constData(), qPrintable(path));
                std::fflush(stdout);
                std::this_thread::sleep_for(std::chrono::minutes(2));
                std::_Exit(3);
            }
            return 0;
        });
}

// The child: starts the coordinator as the app does, puts the jobs a kill interrupted back into
// the queue, and runs it until no queued job is left.
int workThroughQueue(const QString& root, const Moment& moment) {
    BatchCoordinator coordinator{Workspace(root, std::nullopt, holdingAt(moment))};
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

// How a child's run ended: held at its moment (the step's path), through the queue, or neither in
// time.
struct ChildRun {
    std::optional<QString> heldAt;
    bool finished = false;
};

ChildRun runChild(const Workspace& workspace, const Moment& moment, QProcess& child) {
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(childArgument), workspace.root(),
                 QString::number(int(moment.operation)), moment.path,
                 QString::number(moment.occurrence)});
    if (!child.waitForStarted(10'000))
        return {};
    QByteArray said;
    const QDeadlineTimer deadline(std::chrono::minutes(2));
    while (!deadline.hasExpired()) {
        said += child.readAllStandardOutput();
        if (const qsizetype at = said.indexOf(heldLine); at >= 0 && said.indexOf('\n', at) > at)
            return {QString::fromLocal8Bit(said.mid(at + heldLine.size()).trimmed()), false};
        if (child.state() == QProcess::NotRunning)
            return {std::nullopt, true};
        child.waitForReadyRead(int(deadline.remainingTime()));
    }
    return {};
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

    const QList<Moment> moments = plannedMoments();
    int finishedFirst = 0;
    for (const Moment& moment : moments) {
        // A start that finds only a job or two left may finish before its moment comes; the
        // next finds four more.
        ChildRun run;
        for (int start = 0; start < 2 && !run.heldAt; ++start) {
            topUp();
            QProcess child;
            run = runChild(workspace, moment, child);
            QVERIFY2(run.heldAt || run.finished, "the child neither held nor finished in time");
            if (run.heldAt) {
                child.kill();
                QVERIFY(child.waitForFinished(10'000));
            } else {
                ++finishedFirst;
                QCOMPARE(child.exitStatus(), QProcess::NormalExit);
                QCOMPARE(child.exitCode(), 0);
            }
        }
        QVERIFY2(
            run.heldAt,
            qPrintable(
                QStringLiteral("never reached %1 of %2").arg(moment.occurrence).arg(moment.path)));
        verifyDocumentsWhole(workspace, QStringLiteral("killed before a step on ") + *run.heldAt);
        if (QTest::currentTestFailed())
            return;
    }

    // A last start, held nowhere, finishes whatever is left.
    QProcess child;
    QVERIFY(runChild(workspace, {FileSystem::Operation::create, QStringLiteral("^$"), 1}, child)
                .finished);
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    verifyDocumentsWhole(workspace, QStringLiteral("at the end"));

    const QueueSnapshot stored = Harness::storedSnapshot(workspace);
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
    qInfo("%d jobs, %d kills at their moments; %d starts got through the queue first",
          int(stored.jobs.size()), int(moments.size()), finishedFirst);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 6 && qstrcmp(argv[1], childArgument) == 0)
        return workThroughQueue(QString::fromLocal8Bit(argv[2]),
                                {FileSystem::Operation(std::atoi(argv[3])),
                                 QString::fromLocal8Bit(argv[4]), std::atoi(argv[5])});
    TestQueueCrashSafety test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_queuecrashsafety.moc"
