#pragma once

#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <QUrl>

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

    // Blocks for at most a few seconds; call before the window opens. Files are absolute paths.
    Role start(const QStringList& files);

signals:
    // A later launch asked for the window, with the files it was given (possibly none).
    void opened(const QList<QUrl>& files);

private:
    bool handOver(const QStringList& files) const;
    void serve(QLocalSocket* socket);

    QString m_root;
    QString m_serverName;
    QLockFile m_lock;
    QLocalServer* m_server = nullptr;
};
