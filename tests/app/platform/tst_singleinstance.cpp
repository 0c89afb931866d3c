#include "AppModel.h"
#include "IsolatedHome.h"
#include "SingleInstance.h"
#include "SocketPath.h"
#include "TestFiles.h"
#include "WorkspaceLock.h"

#include <QCoroTask>
#include <QJsonObject>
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

// The owner's socket in the user's runtime folder; empty while there is none.
QString runtimeSocket(const QString& runtime) {
    const QStringList sockets =
        QDir(runtime).entryList({QStringLiteral("brevanta-*")}, QDir::System);
    return sockets.size() == 1 ? runtime + u'/' + sockets.first() : QString();
}

QCoro::Task<QJsonObject> markServed(bool* served) {
    *served = true;
    co_return QJsonObject();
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
    void longFolderNamesStillListen();
    void requestTakenIsSettledBeforeTheEnd_data();
    void requestTakenIsSettledBeforeTheEnd();
};

void SingleInstanceTest::secondLaunchHandsItsFilesOver() {
    IsolatedHome home;
    const Workspace workspace = Workspace::live();
    SingleInstance first(workspace.root());
    QCOMPARE(first.start({}), SingleInstance::Role::owner);

    // The owner imports what it is handed, as the program does.
    AppModel::Options options;
    options.makeImporter = [](const Workspace&, std::stop_token) {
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
    // Qt's own options are no files.
    QCOMPARE(runSecondLaunch({file, QStringLiteral("-platform"), QStringLiteral("offscreen"),
                              QStringLiteral("relative.wav")}),
             0);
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
    const SocketPath socket(runtimeSocket(home.path() + QStringLiteral("/runtime")));
    const QByteArray name = socket.address();
    QVERIFY(!name.isEmpty());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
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

// A runtime folder that cannot hold the socket (here a folder stands where it would go) sends the
// owner to a folder of the user's own, where later launches find it.
void SingleInstanceTest::unusableRuntimeFolderFallsBack() {
    IsolatedHome home;
    const QString root = Workspace::live().root();
    const QString runtime = home.path() + QStringLiteral("/runtime");
    QString taken;
    {
        SingleInstance first(root);
        QCOMPARE(first.start({}), SingleInstance::Role::owner);
        taken = runtimeSocket(runtime);
    }
    QVERIFY(!taken.isEmpty());
    QVERIFY(QDir().mkdir(taken));
    SingleInstance owner(root);
    QCOMPARE(owner.start({}), SingleInstance::Role::owner);
    QSignalSpy opened(&owner, &SingleInstance::opened);
    QCOMPARE(runSecondLaunch({}), 0);
    QTRY_COMPARE(opened.size(), 1);
}

// Folders too deep for a socket address (108 bytes) still hold the owner's socket, which only the
// user may use, and later launches find it.
void SingleInstanceTest::longFolderNamesStillListen() {
    IsolatedHome home;
    const QString deep = home.path() + u'/' + QString(120, u'd');
    const QString runtime = deep + QStringLiteral("/runtime");
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("XDG_DATA_HOME", QFile::encodeName(deep + QStringLiteral("/data")));
    SingleInstance owner(Workspace::live().root());
    QCOMPARE(owner.start({}), SingleInstance::Role::owner);
    const QString socket = runtimeSocket(runtime);
    QVERIFY(!socket.isEmpty());
    QCOMPARE(QFileInfo(socket).permissions() &
                 (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
    QSignalSpy opened(&owner, &SingleInstance::opened);
    QCOMPARE(runSecondLaunch({}), 0);
    QTRY_COMPARE(opened.size(), 1);
}

void SingleInstanceTest::requestTakenIsSettledBeforeTheEnd_data() {
    QTest::addColumn<bool>("goAhead");
    QTest::newRow("go-ahead after the owner stopped taking") << true;
    QTest::newRow("asker leaves without a go-ahead") << false;
}

// An owner that told a command its request was taken and then stops taking requests (its own
// work done) ends only once that request is settled: a late go-ahead hears "wait", so the command
// asks again rather than report a request that nobody ran.
void SingleInstanceTest::requestTakenIsSettledBeforeTheEnd() {
    QFETCH(bool, goAhead);
    IsolatedHome home;
    SingleInstance owner(Workspace::live().root());
    QCOMPARE(owner.start({}), SingleInstance::Role::owner);
    bool served = false;
    owner.setRequestHandler([&served](QJsonObject, std::stop_token, SingleInstance::Notice) {
        return markServed(&served);
    });
    // Once the loop turns, this process answers its socket itself.
    QCoreApplication::processEvents();
    const SocketPath socket(runtimeSocket(home.path() + QStringLiteral("/runtime")));
    QLocalSocket asker;
    asker.connectToServer(QFile::decodeName(socket.address()));
    QVERIFY(asker.waitForConnected());
    asker.write(R"({"intent":"extract","file":"file:///song.wav"})"
                "\n");
    QTRY_VERIFY(asker.canReadLine());
    QCOMPARE(asker.readLine(), QByteArray("taken\n"));

    QCoro::Task<> finishing = owner.finish();
    QVERIFY(!finishing.isReady());
    if (goAhead) {
        asker.write("go\n");
        QTRY_VERIFY(asker.canReadLine());
        QCOMPARE(asker.readLine(), QByteArray("wait\n"));
    } else {
        asker.disconnectFromServer();
    }
    QTRY_VERIFY(finishing.isReady());
    QVERIFY(!served);
}

QTEST_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
