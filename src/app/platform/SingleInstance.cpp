#include "SingleInstance.h"

#include "SocketPath.h"

#include <QCoroSignal>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>
#include <QTimer>

namespace {

constexpr int connectTimeoutMs = 5000;
// How long a workspace may be held by a process that answers nothing (one that is starting, for
// instance) before a launch gives up.
constexpr int silenceLimitMs = 5000;
constexpr int retryMs = 100;
// After this a waiting launch says what it waits for.
constexpr int waitNoticeMs = 1000;
// A request taken reports every heartbeat that its work goes on; an asker that hears nothing for
// the liveness limit takes the owner for stuck. Neither bounds how long the work itself may take.
constexpr int heartbeatMs = 1000;
constexpr int livenessLimitMs = 10000;
// A connection must say what it wants within this time, and only so many may be open at once, so
// that idle connections cannot use up the owner's descriptors.
constexpr int requestTimeoutMs = 3000;
constexpr int connectionLimit = 64;
// A request is a list of paths; anything larger is not one of ours.
constexpr qint64 requestLimit = 4 * 1024 * 1024;

const QByteArray openedLine = QByteArrayLiteral("ok\n");
const QByteArray takenLine = QByteArrayLiteral("taken\n");
const QByteArray workingLine = QByteArrayLiteral("working\n");
const QByteArray waitLine = QByteArrayLiteral("wait\n");
const QByteArray goLine = QByteArrayLiteral("go\n");
// Followed by one line of text for the asker's standard error.
const QByteArray notePrefix = QByteArrayLiteral("note:");

// One socket per user and workspace: in the user's runtime folder, or where that cannot take one
// (another user's folder, say) in the workspace, which is the user's own.
QStringList serverNamesFor(const QString& root) {
    QStringList names;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) {
        const QByteArray digest =
            QCryptographicHash::hash(QFile::encodeName(root), QCryptographicHash::Sha256).toHex();
        names.append(runtime + QStringLiteral("/brevanta-") + QString::fromLatin1(digest.left(16)));
    }
    names.append(root + QStringLiteral("/brevanta.socket"));
    return names;
}

} // namespace

SingleInstance::SingleInstance(const QString& workspaceRoot, QObject* parent)
    : QObject(parent), m_root(workspaceRoot), m_serverNames(serverNamesFor(workspaceRoot)),
      m_lock(workspaceRoot + QStringLiteral("/brevanta.lock")) {
    connect(&m_listener, &InstanceListener::accepted, this, &SingleInstance::serve);
    connect(&m_listener, &InstanceListener::outOfDescriptors, this,
            &SingleInstance::dropSilentConnection);
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Role SingleInstance::start(const QStringList& files) {
    const QJsonObject request{{QStringLiteral("open"), QJsonArray::fromStringList(files)}};
    QByteArray answer;
    return claim(request, answer);
}

SingleInstance::Role SingleInstance::start(const QJsonObject& request,
                                           std::optional<QJsonObject>& answer) {
    m_opensFiles = false;
    QByteArray line;
    const Role role = claim(request, line);
    if (role == Role::handedOver)
        answer = QJsonDocument::fromJson(line).object();
    return role;
}

SingleInstance::Role SingleInstance::claim(const QJsonObject& request, QByteArray& answer) {
    QElapsedTimer waited;
    waited.start();
    QDeadlineTimer silence(silenceLimitMs);
    bool told = false;
    for (;;) {
        switch (ask(request, answer)) {
        case Reply::answered:
            return Role::handedOver;
        case Reply::lost:
            return Role::answerLost;
        case Reply::wait:
            silence.setRemainingTime(silenceLimitMs);
            break;
        case Reply::unheard:
            if (takeWorkspace())
                return Role::owner;
            break;
        }
        if (silence.hasExpired())
            return Role::unreachable;
        if (!told && waited.elapsed() >= waitNoticeMs) {
            told = true;
            QTextStream(stderr) << "Waiting for the Brevanta that is using the workspace…\n";
        }
        QThread::msleep(retryMs);
    }
}

bool SingleInstance::takeWorkspace() {
    QDir().mkpath(m_root);
    QFile::setPermissions(m_root,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!m_lock.tryLock())
        return false;
    for (const QString& name : std::as_const(m_serverNames)) {
        if (m_listener.listen(name)) {
            // Until this process turns its event loop (a window takes seconds to start on a busy
            // machine), askers hear "wait" rather than silence and keep asking.
            m_listener.answerUntilLoopRuns(waitLine);
            return true;
        }
    }
    // The workspace is ours all the same; later launches will report that it does not answer.
    QTextStream(stderr) << "Brevanta cannot wait for later launches: " << m_listener.errorString()
                        << '\n';
    return true;
}

SingleInstance::Reply SingleInstance::ask(const QJsonObject& request, QByteArray& answer) const {
    QLocalSocket socket;
    bool connected = false;
    for (const QString& name : m_serverNames) {
        const SocketPath path(name);
        if (path.address().isEmpty())
            continue;
        socket.connectToServer(QFile::decodeName(path.address()));
        connected = socket.waitForConnected(connectTimeoutMs);
        if (connected)
            break;
        socket.abort();
    }
    if (!connected)
        return Reply::unheard;
    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(connectTimeoutMs))
        return Reply::unheard;
    bool taken = false;
    for (;;) {
        while (!socket.canReadLine()) {
            if (!socket.waitForReadyRead(taken ? livenessLimitMs : connectTimeoutMs))
                return taken ? Reply::lost : Reply::unheard;
        }
        const QByteArray line = socket.readLine();
        if (line == waitLine)
            return Reply::wait;
        if (line.startsWith(notePrefix)) {
            QTextStream(stderr) << QString::fromUtf8(line.mid(notePrefix.size()));
            continue;
        }
        if (line == takenLine && !taken) {
            // From here on the request counts as delivered: it is never sent again.
            socket.write(goLine);
            if (!socket.waitForBytesWritten(connectTimeoutMs))
                return Reply::unheard;
            taken = true;
        } else if (line != workingLine) {
            answer = line;
            return Reply::answered;
        }
    }
}

void SingleInstance::serve(QLocalSocket* socket) {
    socket->setParent(this);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // At the limit the connection that has been silent longest makes room, so a launch that says
    // what it wants at once is heard even while others hold connections open.
    if (m_connections >= connectionLimit && !dropSilentConnection()) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++m_connections;
    m_silent.append(socket);
    connect(socket, &QObject::destroyed, this, [this, socket] {
        --m_connections;
        m_silent.removeOne(socket);
    });
    socket->setReadBufferSize(requestLimit + 1);
    auto* silence = new QTimer(socket);
    silence->setSingleShot(true);
    connect(silence, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    silence->start(requestTimeoutMs);
    // Work starts only on the asker's go-ahead, which it sends once it knows the request was
    // taken: an asker that gave up waiting for that is never served behind its back. A request
    // taken counts as pending from then on, so that an owner that stops taking requests meanwhile
    // still answers it before it ends: with the work, or with "wait" (nothing ran, ask again).
    struct Taken {
        std::optional<QJsonObject> request;
        // Settles the request should the asker leave before its go-ahead.
        QMetaObject::Connection settledByLeaving;
    };
    auto taken = std::make_shared<Taken>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, silence, taken] {
        while (socket->canReadLine()) {
            const QByteArray line = socket->readLine();
            m_silent.removeOne(socket);
            if (!taken->request) {
                const QJsonObject request = QJsonDocument::fromJson(line).object();
                if (!replyAtOnce(socket, request)) {
                    taken->request = request;
                    ++m_pending;
                    taken->settledByLeaving =
                        connect(socket, &QObject::destroyed, this, &SingleInstance::settleRequest);
                    silence->start(requestTimeoutMs);
                    continue;
                }
            } else if (line == goLine && m_taking) {
                disconnect(taken->settledByLeaving);
                answer(socket, *taken->request);
            } else {
                if (line == goLine)
                    socket->write(waitLine);
                socket->disconnectFromServer();
            }
            silence->stop();
            disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
            return;
        }
        if (socket->bytesAvailable() > requestLimit)
            socket->disconnectFromServer();
    });
}

bool SingleInstance::dropSilentConnection() {
    if (m_silent.isEmpty())
        return false;
    QLocalSocket* oldest = m_silent.takeFirst();
    oldest->abort();
    oldest->deleteLater();
    return true;
}

bool SingleInstance::replyAtOnce(QLocalSocket* socket, const QJsonObject& request) {
    const bool opening = request.contains(QStringLiteral("open"));
    // An owner without a window opens no files, and one that is ending takes nothing new: the
    // launch asks again until the workspace is free and then takes it itself.
    if (!m_taking || (opening ? !m_opensFiles : !m_handler)) {
        socket->write(waitLine);
        socket->disconnectFromServer();
        return true;
    }
    if (!opening) {
        socket->write(takenLine);
        return false;
    }
    QList<QUrl> files;
    for (const QJsonValue& path : request.value(QStringLiteral("open")).toArray())
        files.append(QUrl::fromLocalFile(path.toString()));
    socket->write(openedLine);
    socket->disconnectFromServer();
    emit opened(files);
    return true;
}

QCoro::Task<> SingleInstance::answer(QLocalSocket* socket, QJsonObject request) {
    // The launch that asked may go away while the work runs: that ends the work.
    auto stop = std::make_shared<std::stop_source>();
    std::erase_if(m_requests, [](const auto& known) { return known.expired(); });
    m_requests.push_back(stop);
    connect(socket, &QLocalSocket::disconnected, this, [stop] { stop->request_stop(); });
    // The asker hears that the work goes on, so it can tell a long conversion from a stuck owner.
    auto* heartbeat = new QTimer(socket);
    connect(heartbeat, &QTimer::timeout, socket, [socket] { socket->write(workingLine); });
    heartbeat->start(heartbeatMs);
    const QPointer<QLocalSocket> asker(socket);
    Notice tell = [asker](const QString& text) {
        if (asker)
            asker->write(notePrefix + text.simplified().toUtf8() + '\n');
    };
    QCoro::Task<QJsonObject> work =
        m_handler(std::move(request), stop->get_token(), std::move(tell));
    const QJsonObject reply = co_await work;
    // Answered once the reply has left, so an owner that ends right after loses none.
    if (!asker || asker->state() != QLocalSocket::ConnectedState) {
        settleRequest();
        co_return;
    }
    heartbeat->stop();
    connect(asker, &QObject::destroyed, this, &SingleInstance::settleRequest);
    asker->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
    asker->disconnectFromServer();
}

void SingleInstance::stopRequests() {
    m_taking = false;
    for (const auto& request : m_requests) {
        if (const auto stop = request.lock())
            stop->request_stop();
    }
}

QCoro::Task<> SingleInstance::finish() {
    m_taking = false;
    // Awaited once: a signal awaited in a loop can have a second emission queued for an awaiter
    // that is gone by the time it arrives.
    if (m_pending > 0)
        co_await qCoro(this, &SingleInstance::requestsSettled);
}

void SingleInstance::settleRequest() {
    // No request is taken once taking stops, so the count reaches nothing only once after that.
    if (--m_pending == 0 && !m_taking)
        emit requestsSettled();
}

QString SingleInstance::unreachableText() const {
    if (const std::optional<qint64> holder = m_lock.holder())
        return QStringLiteral("Brevanta is already running (process %1) but does not answer.")
            .arg(*holder);
    return QStringLiteral("Brevanta is already running but does not answer.");
}
