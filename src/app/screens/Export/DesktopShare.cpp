#include "DesktopShare.h"

#include "Localization.h"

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
    const QVariantMap options{{QStringLiteral("ask"), true}, {QStringLiteral("writable"), false}};
    call << QString() << QVariant::fromValue(handed) << options;
    send(call, key);
}

void DesktopShare::showInFolder(const QList<QUrl>& files) {
    QStringList uris;
    for (const QUrl& file : files)
        uris.append(QString::fromLatin1(file.toEncoded()));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    send(call, QStringLiteral("share.folder.unavailable"));
}

void DesktopShare::copy(const QList<QUrl>& files) {
    auto* data = new QMimeData;
    data->setUrls(files);
    // GNOME's file manager pastes files only from a list of its own.
    QByteArray copied = "copy";
    for (const QUrl& file : files)
        copied += '\n' + file.toEncoded();
    data->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    QGuiApplication::clipboard()->setMimeData(data);
}

void DesktopShare::send(const QDBusMessage& call, const QString& key) {
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(call, answerMilliseconds), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, key](auto* answered) {
        answered->deleteLater();
        if (answered->isError())
            emit unavailable(L(key));
    });
}
