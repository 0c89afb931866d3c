/*
 * Decides at launch whether this process owns the workspace or passes its files on. start() tries
 * a running owner first, then the lock, and whoever gets the lock listens on the local server.
 * handOver() is the client side and serve() the owner's: one line of JSON goes over, one "ok" line
 * comes back.
 */
#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {

constexpr int answerTimeoutMs = 5000;
constexpr int startupWaitMs = 5000;
// A request is a list of paths; anything larger is not one of ours.
constexpr qint64 requestLimit = 4 * 1024 * 1024;
const QByteArray answer = QByteArrayLiteral("ok\n");

// One server per user and workspace, in the user's own runtime folder.
QString serverNameFor(const QString& root) {
    // Hashing turns a path of any length into a fixed 16 hex digits, so the same root text gives
    // the same name in each launch.
    const QByteArray digest =
        QCryptographicHash::hash(QFile::encodeName(root), QCryptographicHash::Sha256).toHex();
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/brevanta-") + QString::fromLatin1(digest.left(16));
}

} // namespace

SingleInstance::SingleInstance(const QString& workspaceRoot, QObject* parent)
    : QObject(parent), m_root(workspaceRoot), m_serverName(serverNameFor(workspaceRoot)),
      m_lock(workspaceRoot + QStringLiteral("/brevanta.lock")) {
    // A lock is stale only when its process is gone, never because it is old.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Role SingleInstance::start(const QStringList& files) {
    if (handOver(files))
        return Role::handedOver;
    QDir().mkpath(m_root);
    QFile::setPermissions(m_root,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Zero means no waiting: a held lock sends this launch to the retry loop below. Only the
    // lock's holder may remove the socket file, or it could cut off a live owner.
    if (m_lock.tryLock(0)) {
        QLocalServer::removeServer(m_serverName); // left by an owner that crashed
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so all are taken.
            while (QLocalSocket* socket = m_server->nextPendingConnection())
                serve(socket);
        });
        m_server->listen(m_serverName);
        return Role::owner;
    }
    // The owner may be starting at this very moment and not listen yet.
    const QDeadlineTimer deadline(startupWaitMs);
    while (!deadline.hasExpired()) {
        QThread::msleep(100);
        if (handOver(files))
            return Role::handedOver;
    }
    return Role::unreachable;
}

bool SingleInstance::handOver(const QStringList& files) const {
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(answerTimeoutMs))
        return false;
    const QJsonObject request{{QStringLiteral("open"), QJsonArray::fromStringList(files)}};
    // The newline ends the request; compact JSON contains none itself, so the owner can read it as
    // one line.
    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(answerTimeoutMs))
        return false;
    // The answer may arrive in pieces, so this waits for a whole line; each wait has its own
    // timeout.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(answerTimeoutMs))
            return false;
    }
    return socket.readLine() == answer;
}

void SingleInstance::serve(QLocalSocket* socket) {
    socket->setParent(this);
    // One byte above the limit, so that bytesAvailable() can exceed it and the check below can
    // trigger: 4194305 against 4194304.
    socket->setReadBufferSize(requestLimit + 1);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        // Without a full line yet, the next readyRead tries again.
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > requestLimit)
                socket->disconnectFromServer();
            return;
        }
        // Text that is not a JSON object yields an empty one, so opened is still emitted, with no
        // files.
        const QJsonObject request = QJsonDocument::fromJson(socket->readLine()).object();
        QList<QUrl> files;
        for (const QJsonValue& path : request.value(QStringLiteral("open")).toArray())
            files.append(QUrl::fromLocalFile(path.toString()));
        // Answered before opened is emitted, so the answer is queued before the slots run.
        // Disconnecting still sends what is waiting to be written.
        socket->write(answer);
        socket->disconnectFromServer();
        emit opened(files);
    });
}
