#include "DesktopShare.h"
#include "IsolatedHome.h"
#include "Localization.h"
#include "TestFiles.h"
#include "UserDefaults.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>

// The desktop's services as a private session bus offers them: what each entry asks of them,
// and what it says when nobody answers.

namespace {

// Stands in for xdg-desktop-portal's OpenURI and for the file manager.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.OpenURI")

public:
    int accessMode = -1;
    QVariantMap options;

public slots:
    QDBusObjectPath OpenFile(const QString&, const QDBusUnixFileDescriptor& file,
                             const QVariantMap& given) {
        accessMode = ::fcntl(file.fileDescriptor(), F_GETFL) & O_ACCMODE;
        options = given;
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop/request/1"));
    }
};

class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;

public slots:
    void ShowItems(const QStringList& uris, const QString&) { shown = uris; }
};

} // namespace

class DesktopShareTest : public QObject {
    Q_OBJECT

private:
    QProcess m_bus;
    FakePortal m_portal;
    FakeFileManager m_files;
    IsolatedHome m_home;
    QString m_file;

private slots:
    void initTestCase() {
        UserDefaults().setValue(QStringLiteral("language"), QStringLiteral("en"));
        m_file = m_home.path() + QStringLiteral("/Library/Grüße – 日本.mp3");
        TestFiles::write(m_file, "ID3");
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        m_bus.start(daemon, {"--session", "--nofork", "--print-address=1"});
        QVERIFY(m_bus.waitForReadyRead(10'000));
        const QByteArray address = m_bus.readLine().trimmed();
        // The share's first use of the session bus finds this one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QDBusConnection desktop =
            QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("desktop"));
        QVERIFY(desktop.isConnected());
        QVERIFY(desktop.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &m_portal,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(desktop.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &m_files,
                                       QDBusConnection::ExportAllSlots));
    }

    void cleanupTestCase() {
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
        m_bus.kill();
        m_bus.waitForFinished();
    }

    // Without the services' names on the bus, each entry says that nobody answered.
    void unansweredEntriesSaySo() {
        DesktopShare share;
        QSignalSpy unavailable(&share, &DesktopShare::unavailable);
        share.openWith(QUrl::fromLocalFile(m_file));
        QTRY_COMPARE(unavailable.count(), 1);
        QCOMPARE(unavailable[0][0].toString(), L(QStringLiteral("share.open.unavailable")));
        share.showInFolder(QVariant::fromValue(QList<QUrl>{QUrl::fromLocalFile(m_file)}));
        QTRY_COMPARE(unavailable.count(), 2);
        QCOMPARE(unavailable[1][0].toString(), L(QStringLiteral("share.folder.unavailable")));
        // A file that is gone never reaches the portal.
        share.openWith(QUrl::fromLocalFile(m_home.path() + QStringLiteral("/gone.mp3")));
        QTRY_COMPARE(unavailable.count(), 3);
    }

    // The chooser gets the file for reading only; the file manager gets its address.
    void servicesGetTheFile() {
        QDBusConnection desktop(QStringLiteral("desktop"));
        QVERIFY(desktop.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        QVERIFY(desktop.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        DesktopShare share;
        QSignalSpy unavailable(&share, &DesktopShare::unavailable);
        const QUrl url = QUrl::fromLocalFile(m_file);

        share.openWith(url);
        QTRY_COMPARE(m_portal.accessMode, O_RDONLY);
        QCOMPARE(m_portal.options.value(QStringLiteral("writable")), QVariant(false));
        QCOMPARE(m_portal.options.value(QStringLiteral("ask")), QVariant(true));

        share.showInFolder(QVariant::fromValue(QList<QUrl>{url}));
        QTRY_COMPARE(m_files.shown, QStringList{QString::fromLatin1(url.toEncoded())});
        QTest::qWait(0);
        QCOMPARE(unavailable.count(), 0);
    }

    // The address goes on the clipboard as a list of files that file managers paste.
    void copyPutsTheAddressOnTheClipboard() {
        DesktopShare share;
        const QUrl url = QUrl::fromLocalFile(m_file);
        share.copy(QVariant::fromValue(QList<QUrl>{url}));
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(copied->urls(), QList<QUrl>{url});
        QCOMPARE(copied->data(QStringLiteral("x-special/gnome-copied-files")),
                 "copy\n" + url.toEncoded());
    }
};

QTEST_MAIN(DesktopShareTest)

#include "tst_desktopshare.moc"
