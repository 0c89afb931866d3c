#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <stop_token>

class QLocalServer;
class QLocalSocket;

// Makes one process the only owner of a workspace: it holds the workspace's lock file and a
// per-user local server; a later launch hands its files to that process instead of starting.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role {
        owner,      // this process owns the workspace and listens for later launches
        handedOver, // the running owner took the files; this process should exit
        unreachable // another process holds the workspace but does not answer
    };

    explicit SingleInstance(const QString& workspaceRoot, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Answers a command-line request that a later launch hands over; the request ends when the
    // launch goes away.
    using RequestHandler = std::function<QCoro::Task<QJsonObject>(QJsonObject, std::stop_token)>;

    // Blocks for at most a few seconds; call before the window opens. Files are absolute paths.
    Role start(const QStringList& files);
    // For a command run from a terminal: hands the request to the owner and blocks until it
    // answers, however long its work takes, or takes the workspace itself. An owner taken this
    // way has no window and turns away files that later launches open.
    Role start(const QJsonObject& request, std::optional<QJsonObject>& answer);

    void setRequestHandler(RequestHandler handler) { m_handler = std::move(handler); }

signals:
    // A later launch asked for the window, with the files it was given (possibly none).
    void opened(const QList<QUrl>& files);

private:
    Role claim(const std::function<bool()>& handOver);
    std::optional<QByteArray> ask(const QJsonObject& request, int answerTimeoutMs) const;
    bool handOver(const QStringList& files) const;
    void serve(QLocalSocket* socket);
    QCoro::Task<> answer(QLocalSocket* socket, QJsonObject request);

    QString m_root;
    QString m_serverName;
    QLockFile m_lock;
    QLocalServer* m_server = nullptr;
    RequestHandler m_handler;
    bool m_opensFiles = true;
};
