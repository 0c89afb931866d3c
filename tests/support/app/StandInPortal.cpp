/*
 * Runs a private D-Bus daemon and answers portal calls on it from within the test process. Two
 * adaptors receive the calls and pass them to request(), which records them and queues the answer.
 * The constructor puts the object on the bus, but callers reach it by the portal's name only after
 * serve(). Answers leave from the event loop, so the test must keep it running.
 */
#include "StandInPortal.h"

#include <QDBusAbstractAdaptor>
#include <QDBusUnixFileDescriptor>
#include <QStandardPaths>
#include <QTimer>

#include <fcntl.h>

namespace {

const QString connectionName = QStringLiteral("standInPortal");

class OpenUriInterface : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.OpenURI")

public:
    explicit OpenUriInterface(StandInPortal* portal)
        : QDBusAbstractAdaptor(portal), m_portal(portal) {}

public slots:
    QDBusObjectPath OpenFile(const QString&, const QDBusUnixFileDescriptor& file,
                             const QVariantMap& options, const QDBusMessage& call) {
        // F_GETFL returns status flags as well; the mask leaves just O_RDONLY, O_WRONLY or O_RDWR
        // to compare with.
        m_portal->accessMode = ::fcntl(file.fileDescriptor(), F_GETFL) & O_ACCMODE;
        return m_portal->request(QStringLiteral("OpenURI.OpenFile"), options, call);
    }

private:
    StandInPortal* m_portal;
};

class FileChooserInterface : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")

public:
    explicit FileChooserInterface(StandInPortal* portal)
        : QDBusAbstractAdaptor(portal), m_portal(portal) {}

public slots:
    QDBusObjectPath OpenFile(const QString&, const QString&, const QVariantMap& options,
                             const QDBusMessage& call) {
        return m_portal->request(QStringLiteral("FileChooser.OpenFile"), options, call);
    }
    QDBusObjectPath SaveFile(const QString&, const QString&, const QVariantMap& options,
                             const QDBusMessage& call) {
        return m_portal->request(QStringLiteral("FileChooser.SaveFile"), options, call);
    }

private:
    StandInPortal* m_portal;
};

} // namespace

StandInPortal::StandInPortal() {
    // The adaptors are children of this object, which deletes them, and must exist before
    // registerObject() exports them.
    new OpenUriInterface(this);
    new FileChooserInterface(this);
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return;
    // The daemon prints its address to descriptor 1, its standard output, where the first line is
    // read below. Without --nofork it could detach and escape the kill in the destructor.
    m_bus.start(daemon, {"--session", "--nofork", "--print-address=1"});
    if (!m_bus.waitForReadyRead(10'000))
        return;
    const QByteArray address = m_bus.readLine().trimmed();
    // The app's first use of the session bus finds this one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QDBusConnection own =
        QDBusConnection::connectToBus(QString::fromLatin1(address), connectionName);
    m_started =
        own.isConnected() && own.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                this, QDBusConnection::ExportAdaptors);
}

StandInPortal::~StandInPortal() {
    QDBusConnection::disconnectFromBus(connectionName);
    m_bus.kill();
    m_bus.waitForFinished();
}

bool StandInPortal::serve() {
    return connection().registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

QDBusConnection StandInPortal::connection() const {
    return QDBusConnection(connectionName);
}

QDBusObjectPath StandInPortal::request(const QString& name, const QVariantMap& given,
                                       const QDBusMessage& call) {
    method = name;
    options = given;
    ++requests;
    // The request's path as the portal makes it: the caller's name and its token.
    QString sender = call.service().mid(1);
    // A unique name such as ":1.42" loses its colon and becomes "1_42", since an object path
    // element can't hold dots.
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                             .arg(sender, given.value(QStringLiteral("handle_token")).toString());
    QVariantMap results;
    // Any other response code sends an empty map, even when `uris` is filled.
    if (response == 0)
        results.insert(QStringLiteral("uris"), uris);
    QDBusMessage answer = QDBusMessage::createSignal(
        path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    answer << response << results;
    // The zero timer fires once control is back in the event loop, so the path returned below goes
    // out before the signal. The answer is captured by value: changing `response` or `uris` now
    // affects later requests only.
    QTimer::singleShot(0, this, [this, answer] { connection().send(answer); });
    return QDBusObjectPath(path);
}

#include "StandInPortal.moc"
