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
#include <QPointer>
#include <QStandardPaths>
#include <QThread>

#include <memory>

namespace {

constexpr int connectTimeoutMs = 5000;
constexpr int startupWaitMs = 5000;
// A request is a list of paths; anything larger is not one of ours.
constexpr qint64 requestLimit = 4 * 1024 * 1024;
const QByteArray openedAnswer = QByteArrayLiteral("ok\n");

// One server per user and workspace, in the user's own runtime folder.
QString serverNameFor(const QString& root) {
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
    return claim([&] { return handOver(files); });
}

SingleInstance::Role SingleInstance::start(const QJsonObject& request,
                                           std::optional<QJsonObject>& answer) {
    m_opensFiles = false;
    return claim([&] {
        const std::optional<QByteArray> line = ask(request, -1);
        if (line)
            answer = QJsonDocument::fromJson(*line).object();
        return line.has_value();
    });
}

SingleInstance::Role SingleInstance::claim(const std::function<bool()>& handOver) {
    if (handOver())
        return Role::handedOver;
    QDir().mkpath(m_root);
    QFile::setPermissions(m_root,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (m_lock.tryLock(0)) {
        QLocalServer::removeServer(m_serverName); // left by an owner that crashed
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, [this] {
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
        if (handOver())
            return Role::handedOver;
    }
    return Role::unreachable;
}

std::optional<QByteArray> SingleInstance::ask(const QJsonObject& request,
                                              int answerTimeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(connectTimeoutMs))
        return std::nullopt;
    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(connectTimeoutMs))
        return std::nullopt;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(answerTimeoutMs))
            return std::nullopt;
    }
    return socket.readLine();
}

bool SingleInstance::handOver(const QStringList& files) const {
    const QJsonObject request{{QStringLiteral("open"), QJsonArray::fromStringList(files)}};
    return ask(request, connectTimeoutMs) == openedAnswer;
}

void SingleInstance::serve(QLocalSocket* socket) {
    socket->setParent(this);
    socket->setReadBufferSize(requestLimit + 1);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > requestLimit)
                socket->disconnectFromServer();
            return;
        }
        disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
        const QJsonObject request = QJsonDocument::fromJson(socket->readLine()).object();
        if (!request.contains(QStringLiteral("open"))) {
            answer(socket, request);
            return;
        }
        if (!m_opensFiles) {
            socket->disconnectFromServer();
            return;
        }
        QList<QUrl> files;
        for (const QJsonValue& path : request.value(QStringLiteral("open")).toArray())
            files.append(QUrl::fromLocalFile(path.toString()));
        socket->write(openedAnswer);
        socket->disconnectFromServer();
        emit opened(files);
    });
}

QCoro::Task<> SingleInstance::answer(QLocalSocket* socket, QJsonObject request) {
    if (!m_handler) {
        socket->disconnectFromServer();
        co_return;
    }
    // The launch that asked may go away while the work runs: that ends the work.
    auto stop = std::make_shared<std::stop_source>();
    connect(socket, &QLocalSocket::disconnected, this, [stop] { stop->request_stop(); });
    const QPointer<QLocalSocket> asker(socket);
    QCoro::Task<QJsonObject> work = m_handler(std::move(request), stop->get_token());
    const QJsonObject reply = co_await work;
    if (!asker || asker->state() != QLocalSocket::ConnectedState)
        co_return;
    asker->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
    asker->disconnectFromServer();
}
