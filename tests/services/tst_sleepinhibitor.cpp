#include "SleepInhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <poll.h>
#include <unistd.h>

// The sleep inhibitor against a logind stand-in on a private bus: what it asks for, and that
// ending the grant releases the lock.

namespace {

// Answers Inhibit like logind: with one end of a pipe whose other end the test watches.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    QStringList asked;
    int watched = -1; // closed for reading once every copy of the handed-out end is closed

    ~FakeLogind() override {
        if (watched >= 0)
            ::close(watched);
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode) {
        asked = {what, who, why, mode};
        int ends[2];
        if (::pipe(ends) != 0)
            return {};
        watched = ends[0];
        const QDBusUnixFileDescriptor handed(ends[1]); // keeps a duplicate
        ::close(ends[1]);
        return handed;
    }
};

// Whether every write end of the pipe has been closed.
bool released(int readEnd) {
    pollfd watch{readEnd, POLLIN, 0};
    return ::poll(&watch, 1, 0) == 1 && (watch.revents & POLLHUP);
}

} // namespace

class TestSleepInhibitor : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void holdsAndReleasesTheLock();
    void endBeforeTheAnswerReleasesIt();

private:
    QProcess m_bus;
    FakeLogind m_logind;
};

void TestSleepInhibitor::initTestCase() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        QSKIP("dbus-daemon is not installed");
    m_bus.start(daemon, {"--session", "--nofork", "--print-address=1"});
    QVERIFY(m_bus.waitForReadyRead(10'000));
    const QByteArray address = m_bus.readLine().trimmed();
    QVERIFY(!address.isEmpty());
    // The inhibitor's first use of the system bus finds this one.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
    QDBusConnection logind =
        QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("logind"));
    QVERIFY(logind.isConnected());
    QVERIFY(logind.registerService(QStringLiteral("org.freedesktop.login1")));
    QVERIFY(logind.registerObject(QStringLiteral("/org/freedesktop/login1"), &m_logind,
                                  QDBusConnection::ExportAllSlots));
}

void TestSleepInhibitor::cleanupTestCase() {
    QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
    m_bus.kill();
    m_bus.waitForFinished();
}

void TestSleepInhibitor::holdsAndReleasesTheLock() {
    SleepInhibitor inhibitor;
    bool expired = false;
    const auto token = inhibitor.begin(QStringLiteral("Brevanta audio"), [&] { expired = true; });
    QVERIFY(token != BackgroundTime::invalid);
    QVERIFY(QTest::qWaitFor([&] { return m_logind.watched >= 0; }));
    QCOMPARE(m_logind.asked, QStringList({"sleep", "Brevanta", "Brevanta audio", "block"}));
    // The answer reaches the inhibitor, which then holds the lock: a call on the same bus made
    // after it is answered after it.
    QDBusPendingCallWatcher later(
        QDBusConnection::systemBus().asyncCall(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"))));
    QSignalSpy answered(&later, &QDBusPendingCallWatcher::finished);
    QVERIFY(answered.wait());
    QVERIFY(!later.isError());
    QVERIFY(!released(m_logind.watched));
    inhibitor.end(token);
    QVERIFY(QTest::qWaitFor([&] { return released(m_logind.watched); }));
    QVERIFY(!expired);
}

void TestSleepInhibitor::endBeforeTheAnswerReleasesIt() {
    SleepInhibitor inhibitor;
    ::close(m_logind.watched);
    m_logind.watched = -1;
    inhibitor.end(inhibitor.begin(QStringLiteral("Brevanta audio"), [] {}));
    QVERIFY(QTest::qWaitFor([&] { return m_logind.watched >= 0; }));
    QVERIFY(QTest::qWaitFor([&] { return released(m_logind.watched); }));
}

QTEST_GUILESS_MAIN(TestSleepInhibitor)
#include "tst_sleepinhibitor.moc"
