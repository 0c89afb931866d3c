/*
 * Listens on a Unix stream socket and passes queued connections on as QLocalSocket objects.
 * listen() binds the path and ties a notifier to the descriptor; its activation runs
 * acceptPending(), which drains the queue until accept would block. When resources run out, the
 * notifier is switched off and a timer resumes the work. An open descriptor is what marks the
 * object as listening.
 */
#include "InstanceListener.h"

#include "SocketPath.h"
#include "WaitAnswerer.h"

#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int backlog = 64;
// How long a listener out of descriptors leaves its queue alone before it tries again.
constexpr int retryMs = 200;

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

InstanceListener::InstanceListener(QObject* parent) : QObject(parent) {
    m_retry.setSingleShot(true);
    m_retry.setInterval(retryMs);
    // Besides waking the notifier, this drains at once what queued up during the pause.
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (m_notifier)
            m_notifier->setEnabled(true);
        acceptPending();
    });
}

InstanceListener::~InstanceListener() {
    close();
}

bool InstanceListener::listen(const QString& path) {
    // Ends any earlier listening first, even if the new path then turns out to be unusable.
    close();
    const QByteArray name = QFile::encodeName(path);
    const SocketPath socketPath(path);
    const QByteArray bound = socketPath.address();
    if (name.isEmpty() || bound.isEmpty()) {
        m_error = systemError(name.isEmpty() ? ENOENT : ENAMETOOLONG);
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bound.constData(), size_t(bound.size()));
    // Non-blocking, so the accept loop ends with EAGAIN on an empty queue instead of stalling the
    // event loop.
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.isOpen()) {
        m_error = systemError(errno);
        return false;
    }
    ::unlink(name.constData());
    // The mode is narrowed between bind and listen: nobody can connect before listen, and by then
    // only the owner has access.
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(name.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd.get(), backlog) != 0) {
        // The error is read before unlink, which could overwrite errno.
        m_error = systemError(errno);
        ::unlink(name.constData());
        return false;
    }
    m_fd = std::move(fd);
    m_path = path;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd.get(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &InstanceListener::acceptPending);
    return true;
}

void InstanceListener::answerUntilLoopRuns(const QByteArray& line) {
    if (!m_fd.isOpen())
        return;
    m_answerer = std::make_unique<WaitAnswerer>(m_fd.get(), line);
    // A zero timer fires only once the event loop turns, which is the moment this thread can take
    // over.
    QTimer::singleShot(0, this, [this] { m_answerer.reset(); });
}

void InstanceListener::close() {
    // The answerer works on the descriptor, so it goes before the descriptor is closed.
    m_answerer.reset();
    if (!m_fd.isOpen())
        return;
    m_retry.stop();
    m_notifier.reset();
    m_fd = FileDescriptor();
    ::unlink(QFile::encodeName(m_path).constData());
}

void InstanceListener::acceptPending() {
    // Checked on each round, since a receiver of accepted() may call close().
    while (m_fd.isOpen()) {
        const int connection = ::accept4(m_fd.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            // These errors concern one attempt only, so the next connection is tried right away.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Out of descriptors or memory: the connection waits in the queue until some are
            // free again, and the listener stays quiet meanwhile instead of spinning.
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                m_notifier->setEnabled(false);
                m_retry.start();
                emit outOfDescriptors();
            }
            return;
        }
        auto socket = std::make_unique<QLocalSocket>();
        if (!socket->setSocketDescriptor(connection)) {
            ::close(connection);
            continue;
        }
        // Ownership passes to the receiver here; with none connected, the socket would leak.
        emit accepted(socket.release());
    }
}
