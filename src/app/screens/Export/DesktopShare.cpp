#include "DesktopShare.h"

#include "Localization.h"
#include "PortalRequest.h"
#include "UrlList.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QVariantMap>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Long enough for a file manager to start; a service that takes longer counts as not answering.
constexpr int answerMilliseconds = 10'000;

} // namespace

DesktopShare::DesktopShare(QObject* parent) : QObject(parent) {}

void DesktopShare::openWith(const QUrl& file) {
    const QString key = QStringLiteral("share.open.unavailable");
    // The portal receives the file as a descriptor opened for reading and is told it may not
    // write, so the chosen application gets a read-only file.
    const int descriptor =
        file.isLocalFile()
            ? ::open(QFile::encodeName(file.toLocalFile()).constData(), O_RDONLY | O_CLOEXEC)
            : -1;
    if (descriptor < 0) {
        emit unavailable(L(key));
        return;
    }
    const QDBusUnixFileDescriptor handed(descriptor); // keeps a duplicate
    ::close(descriptor);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.OpenURI"), QStringLiteral("OpenFile"));
    call << PortalRequest::parentWindow() << QVariant::fromValue(handed);
    const QVariantMap options{{QStringLiteral("ask"), true}, {QStringLiteral("writable"), false}};
    // The call is answered at once; a portal without a chooser says so only in its response.
    auto* request = new PortalRequest(call, options, this);
    connect(request, &PortalRequest::unreachable, this, [this, key] { emit unavailable(L(key)); });
    connect(request, &PortalRequest::answered, this, [this, key](PortalRequest::Response response) {
        if (response == PortalRequest::Response::failed)
            emit unavailable(L(key));
    });
    request->send();
}

void DesktopShare::showInFolder(const QVariant& files) {
    QStringList uris;
    for (const QUrl& file : urlList(files))
        uris.append(QString::fromLatin1(file.toEncoded()));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    send(call, QStringLiteral("share.folder.unavailable"));
}

void DesktopShare::copy(const QVariant& files) {
    const QList<QUrl> urls = urlList(files);
    auto* data = new QMimeData;
    data->setUrls(urls);
    // GNOME's file manager pastes files only from a list of its own.
    QByteArray copied = "copy";
    for (const QUrl& file : urls)
        copied += '\n' + file.toEncoded();
    data->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    QGuiApplication::clipboard()->setMimeData(data);
}

void DesktopShare::send(const QDBusMessage& call, const QString& key) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A call on a bus that was never reached is refused at once, but Qt never announces it.
    if (!bus.isConnected()) {
        emit unavailable(L(key));
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, answerMilliseconds), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, key](auto* answered) {
        answered->deleteLater();
        if (answered->isError())
            emit unavailable(L(key));
    });
}
