#pragma once

#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariant>

// The desktop's own ways of passing a finished file on: the portal's "open with" chooser, the
// file manager showing it in its folder, and its address on the clipboard. The file is only ever
// handed out for reading. A desktop service that does not answer, or a chooser that fails
// later, is reported through `unavailable`, with the text the alert shows; nothing waits for it
// on the main thread.
class DesktopShare : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit DesktopShare(QObject* parent = nullptr);

    // Asks xdg-desktop-portal to let the user choose an application for the file.
    Q_INVOKABLE void openWith(const QUrl& file);
    // Asks the file manager (org.freedesktop.FileManager1) to show the files in their folder.
    Q_INVOKABLE void showInFolder(const QVariant& files);
    // Puts the files' addresses on the clipboard, for pasting into a file manager or a message.
    Q_INVOKABLE void copy(const QVariant& files);

signals:
    void unavailable(const QString& message);

private:
    // Sends the call; a call that fails or gets no answer reports the text of `key`.
    void send(const QDBusMessage& call, const QString& key);
};
