#pragma once

#include "InstanceListener.h"
#include "WorkspaceLock.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class QLocalSocket;

// Makes one process the only owner of a workspace: it holds the workspace's lock file and a
// per-user local socket; a later launch hands its files to that process instead of starting.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role {
        owner,       // this process owns the workspace and listens for later launches
        handedOver,  // the running owner took the request and answered; this process should exit
        answerLost,  // the owner took the request but its answer never came: never send it again
        unreachable, // another process holds the workspace but does not answer
    };

    explicit SingleInstance(const QString& workspaceRoot, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Tells the launch that handed a request over something it should know while it waits; the
    // launch shows it on its standard error.
    using Notice = std::function<void(const QString&)>;
    // Answers a command-line request that a later launch hands over; the request ends when the
    // launch goes away.
    using RequestHandler =
        std::function<QCoro::Task<QJsonObject>(QJsonObject, std::stop_token, Notice)>;

    // Call before the window opens; files are absolute paths. Blocks until the owner has the
    // files or this process owns the workspace, for as long as an owner without a window (a
    // command) keeps answering, or a few seconds when it is silent.
    Role start(const QStringList& files);
    // For a command run from a terminal: hands the request to the owner and blocks until it
    // answers, however long its work takes while the owner shows it is alive, or takes the
    // workspace itself. An owner taken this way has no window: later launches wait until it ends.
    Role start(const QJsonObject& request, std::optional<QJsonObject>& answer);

    void setRequestHandler(RequestHandler handler) { m_handler = std::move(handler); }

    // Both take nothing more: later launches are told to wait for the workspace. The first stops
    // the work of the requests taken; the second ends once every request told it was taken has
    // been answered: with its work, or, when its go-ahead came too late, with "wait".
    void stopRequests();
    QCoro::Task<> finish();

    // For a launch turned away: names the holder of the workspace when its lock file does.
    QString unreachableText() const;

signals:
    // A later launch asked for the window, with the files it was given (possibly none).
    void opened(const QList<QUrl>& files);
    // Once no longer taking requests: every request taken has been answered, or its asker has
    // gone.
    void requestsSettled();

private:
    enum class Reply { answered, wait, unheard, lost };

    Role claim(const QJsonObject& request, QByteArray& answer);
    bool takeWorkspace();
    Reply ask(const QJsonObject& request, QByteArray& answer) const;
    void serve(QLocalSocket* socket);
    // Closes the connection that has been open longest without a request; false when none.
    bool dropSilentConnection();
    // Answers what needs no work (files to open, or "wait") and returns true; otherwise tells the
    // asker its request is taken.
    bool replyAtOnce(QLocalSocket* socket, const QJsonObject& request);
    QCoro::Task<> answer(QLocalSocket* socket, QJsonObject request);
    void settleRequest();

    QString m_root;
    QStringList m_serverNames; // where to listen, in order of preference
    WorkspaceLock m_lock;
    // Declared after the lock, so the socket is gone before the workspace is given up.
    InstanceListener m_listener;
    RequestHandler m_handler;
    bool m_opensFiles = true;
    bool m_taking = true;
    int m_connections = 0;
    QList<QLocalSocket*> m_silent; // connections with no request yet, oldest first
    int m_pending = 0;             // requests taken and not yet settled
    std::vector<std::weak_ptr<std::stop_source>> m_requests;
};
