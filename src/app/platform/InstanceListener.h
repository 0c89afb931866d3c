#pragma once

#include "FileDescriptor.h"

#include <QObject>
#include <QTimer>

#include <memory>

class QLocalSocket;
class QSocketNotifier;
class WaitAnswerer;

// A Unix socket that other processes of the user connect to. Unlike QLocalServer it keeps
// listening when an accept fails (out of descriptors, for instance): it tries again a moment later.
class InstanceListener : public QObject {
    Q_OBJECT

public:
    explicit InstanceListener(QObject* parent = nullptr);
    ~InstanceListener() override;

    // Replaces a socket file left at the path by a process that died; only the workspace's owner
    // may call it. False, with errorString() saying why, when the socket cannot listen there.
    bool listen(const QString& path);
    void close();
    // Until this thread's event loop next turns, another thread answers every connection with the
    // line instead of handing it on: the loop may be slow to start.
    void answerUntilLoopRuns(const QByteArray& line);
    QString errorString() const { return m_error; }

signals:
    // A new connection; the receiver takes ownership of the socket.
    void accepted(QLocalSocket* socket);
    // An accept failed for want of descriptors; closing a connection lets the next one in.
    void outOfDescriptors();

private:
    void acceptPending();

    FileDescriptor m_fd;
    QString m_path;
    QString m_error;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<WaitAnswerer> m_answerer;
    QTimer m_retry;
};
