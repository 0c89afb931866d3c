#include "AppModel.h"
#include "IsolatedHome.h"
#include "SingleInstance.h"
#include "TestFiles.h"
#include "WorkspaceLock.h"

#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>

#include <memory>
#include <vector>

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The real program, built beside the tests.
QString program() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app/brevanta");
}

int runSecondLaunch(const QStringList& arguments, int timeoutMs = 20000) {
    QProcess second;
    second.start(program(), arguments);
    // The owner answers from this process's event loop, so wait without blocking it.
    QElapsedTimer clock;
    clock.start();
    while (second.state() != QProcess::NotRunning && clock.elapsed() < timeoutMs)
        QTest::qWait(20);
    if (second.state() != QProcess::NotRunning) {
        second.kill();
        second.waitForFinished();
        return -1;
    }
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void secondLaunchHandsItsFilesOver();
    void staleLockIsTakenOver_data();
    void staleLockIsTakenOver();
    void silentOwnerTurnsSecondLaunchAway();
    void idleConnectionsNeverEndListening();
    void unusableRuntimeFolderFallsBack();
};

void SingleInstanceTest::secondLaunchHandsItsFilesOver() {
    IsolatedHome home;
    const Workspace workspace = Workspace::live();
    SingleInstance first(workspace.root());
    QCOMPARE(first.start({}), SingleInstance::Role::owner);

    // The owner imports what it is handed, as the program does.
    AppModel::Options options;
    options.makeImporter = [](const Workspace&) {
        return [](const QUrl& url) -> QCoro::Task<MediaSource> {
            MediaSource source;
            source.originalName = url.fileName();
            co_return source;
        };
    };
    AppModel model(workspace, options);
    connect(&first, &SingleInstance::opened, &model,
            [&](const QList<QUrl>& files) { model.importURLs(files); });
    QSignalSpy opened(&first, &SingleInstance::opened);

    const QString file = home.path() + QStringLiteral("/song one.mp3");
    TestFiles::write(file, "ID3");
    QCOMPARE(runSecondLaunch({file, QStringLiteral("relative.wav")}), 0);
    QTRY_COMPARE(opened.size(), 1);
    const auto files = opened.first().first().value<QList<QUrl>>();
    QCOMPARE(files.size(), 2);
    QCOMPARE(files.first(), QUrl::fromLocalFile(file));
    QVERIFY(files.last().toLocalFile().endsWith(u"/relative.wav")); // made absolute by the sender
    QTRY_COMPARE(model.sources().size(), 2);
    QCOMPARE(model.sources().first().originalName, QStringLiteral("song one.mp3"));

    // A launch without files only raises the window.
    QCOMPARE(runSecondLaunch({}), 0);
    QTRY_COMPARE(opened.size(), 2);
    QVERIFY(opened.last().first().value<QList<QUrl>>().isEmpty());
}

void SingleInstanceTest::staleLockIsTakenOver_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("process gone") << "999999999\nbrevanta\n" +
                                         QSysInfo::machineHostName().toUtf8() + '\n';
    // A kill or a power cut between creating the file and writing it.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no process named") << QByteArray("\xff\xfe not a number");
}

// Whatever a lock file says, it is stale while no process holds it.
void SingleInstanceTest::staleLockIsTakenOver() {
    QFETCH(QByteArray, contents);
    IsolatedHome home;
    const QString root = Workspace::live().root();
    TestFiles::write(root + QStringLiteral("/brevanta.lock"), contents);
    SingleInstance owner(root);
    QCOMPARE(owner.start({}), SingleInstance::Role::owner);
    // The next launch finds the new owner, not the old file.
    QSignalSpy opened(&owner, &SingleInstance::opened);
    QCOMPARE(runSecondLaunch({}), 0);
    QTRY_COMPARE(opened.size(), 1);
}

void SingleInstanceTest::silentOwnerTurnsSecondLaunchAway() {
    IsolatedHome home;
    const QString root = Workspace::live().root();
    QDir().mkpath(root);
    WorkspaceLock lock(root + QStringLiteral("/brevanta.lock")); // held, but nobody listens
    QVERIFY(lock.tryLock());
    QCOMPARE(runSecondLaunch({}), 1);
}

// Another process holds hundreds of connections open without a word while the owner has few
// descriptors to spare: the owner keeps listening and still hears the next launch.
void SingleInstanceTest::idleConnectionsNeverEndListening() {
    IsolatedHome home;
    SingleInstance owner(Workspace::live().root());
    QCOMPARE(owner.start({}), SingleInstance::Role::owner);
    QSignalSpy opened(&owner, &SingleInstance::opened);
    const QDir runtime(home.path() + QStringLiteral("/runtime"));
    const QStringList sockets = runtime.entryList({QStringLiteral("brevanta-*")}, QDir::System);
    QCOMPARE(sockets.size(), 1);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(runtime.filePath(sockets.first()));
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));

    // The child reports each connection it holds with one byte.
    int report[2];
    QCOMPARE(::pipe2(report, O_CLOEXEC | O_NONBLOCK), 0);
    const pid_t holder = ::fork();
    QVERIFY(holder >= 0);
    if (holder == 0) {
        for (int i = 0; i < 300; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0 ||
                ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
                ::write(report[1], "c", 1) != 1)
                break;
        }
        for (;;)
            ::pause();
    }
    ::close(report[1]);
    const auto cleanup = qScopeGuard([&] {
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        ::close(report[0]);
    });

    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit scarce = saved;
    scarce.rlim_cur = rlim_t(QDir(QStringLiteral("/proc/self/fd")).count()) + 40;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &scarce), 0);
    int held = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            char bytes[64];
            for (ssize_t got; (got = ::read(report[0], bytes, sizeof bytes)) > 0;)
                held += int(got);
            return held >= 200;
        }(),
        60000);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);

    QCOMPARE(runSecondLaunch({}), 0);
    QTRY_COMPARE(opened.size(), 1);
}

// A runtime folder that cannot hold the socket (here its path is too long for one) sends the
// owner to a folder of the user's own, where later launches find it.
void SingleInstanceTest::unusableRuntimeFolderFallsBack() {
    IsolatedHome home;
    const QString runtime = home.path() + QStringLiteral("/runtime/") + QString(120, u'r');
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    SingleInstance owner(Workspace::live().root());
    QCOMPARE(owner.start({}), SingleInstance::Role::owner);
    QSignalSpy opened(&owner, &SingleInstance::opened);
    QCOMPARE(runSecondLaunch({}), 0);
    QTRY_COMPARE(opened.size(), 1);
}

QTEST_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
