#include "DesktopShare.h"
#include "IsolatedHome.h"
#include "Localization.h"
#include "PortalRequest.h"
#include "StandInPortal.h"
#include "TestFiles.h"
#include "UserDefaults.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>

// The desktop's services as a private session bus offers them: what each entry asks of them,
// and what it says when nobody answers.

namespace {

// Stands in for the file manager.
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
    std::optional<StandInPortal> m_portal;
    FakeFileManager m_files;
    IsolatedHome m_home;
    QString m_file;

private slots:
    void initTestCase() {
        UserDefaults().setValue(QStringLiteral("language"), QStringLiteral("en"));
        m_file = m_home.path() + QStringLiteral("/Library/Grüße – 日本.mp3");
        TestFiles::write(m_file, "ID3");
        m_portal.emplace();
        if (!m_portal->started())
            QSKIP("dbus-daemon is not installed");
        QVERIFY(
            m_portal->connection().registerObject(QStringLiteral("/org/freedesktop/FileManager1"),
                                                  &m_files, QDBusConnection::ExportAllSlots));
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
        QVERIFY(m_portal->serve());
        QVERIFY(
            m_portal->connection().registerService(QStringLiteral("org.freedesktop.FileManager1")));
        DesktopShare share;
        QSignalSpy unavailable(&share, &DesktopShare::unavailable);
        const QUrl url = QUrl::fromLocalFile(m_file);

        share.openWith(url);
        QTRY_COMPARE(m_portal->accessMode, O_RDONLY);
        QCOMPARE(m_portal->options.value(QStringLiteral("writable")), QVariant(false));
        QCOMPARE(m_portal->options.value(QStringLiteral("ask")), QVariant(true));

        share.showInFolder(QVariant::fromValue(QList<QUrl>{url}));
        QTRY_COMPARE(m_files.shown, QStringList{QString::fromLatin1(url.toEncoded())});
        QTest::qWait(0);
        QCOMPARE(unavailable.count(), 0);
    }

    // The chooser's answer comes later than the call: an application chosen or the chooser
    // closed says nothing, a chooser that failed says so.
    void openWithWatchesTheResponse_data() {
        QTest::addColumn<uint>("response");
        QTest::addColumn<bool>("reported");
        QTest::newRow("chosen") << 0u << false;
        QTest::newRow("cancelled") << 1u << false;
        QTest::newRow("failed") << 2u << true;
    }

    void openWithWatchesTheResponse() {
        QFETCH(uint, response);
        QFETCH(bool, reported);
        QVERIFY(m_portal->serve());
        m_portal->response = response;
        DesktopShare share;
        QSignalSpy unavailable(&share, &DesktopShare::unavailable);
        const int before = m_portal->requests;
        share.openWith(QUrl::fromLocalFile(m_file));
        QTRY_COMPARE(m_portal->requests, before + 1);
        // The request ends once it has read the answer.
        QTRY_VERIFY(share.findChildren<PortalRequest*>().isEmpty());
        QCOMPARE(unavailable.count(), reported ? 1 : 0);
        if (reported)
            QCOMPARE(unavailable[0][0].toString(), L(QStringLiteral("share.open.unavailable")));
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
