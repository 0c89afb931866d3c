/*
 * One thread accepts connections in turn, reads each up to a newline and sends the fixed line
 * back. Its waits go through awaitReadable, which also watches the stop event, so the destructor
 * can signal it and join.
 */
#include "WaitAnswerer.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <array>
#include <cerrno>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

namespace {

// An asker says what it wants at once; one that does not is left alone after this.
constexpr int requestTimeoutMs = 3000;
// How long the answerer leaves the queue alone when it runs out of descriptors.
constexpr int retryMs = 200;

} // namespace

WaitAnswerer::WaitAnswerer(int listener, QByteArray line)
    : m_listener(listener), m_line(std::move(line)), m_stop(::eventfd(0, EFD_CLOEXEC)) {
    // Without the event descriptor the thread could not be told to stop, so none is started.
    if (m_stop.isOpen())
        m_thread = std::thread([this] { answerAll(); });
}

WaitAnswerer::~WaitAnswerer() {
    if (!m_thread.joinable())
        return;
    const eventfd_t one = 1;
    // Nothing reads the event back, so it stays readable and ends every later wait too.
    [[maybe_unused]] const int told = ::eventfd_write(m_stop.get(), one);
    m_thread.join();
}

void WaitAnswerer::answerAll() {
    while (awaitReadable(m_listener, -1)) {
        const FileDescriptor connection(::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC));
        // Passing errors are retried at once. Others pause first, because the queued connection
        // keeps the listener readable and the loop would spin.
        if (connection.isOpen()) {
            answer(connection.get());
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR &&
                   errno != ECONNABORTED) {
            // Out of descriptors: the connection waits in the queue for the owner.
            if (!awaitReadable(m_stop.get(), retryMs))
                return;
        }
    }
}

void WaitAnswerer::answer(int connection) {
    const QDeadlineTimer deadline(requestTimeoutMs);
    std::array<char, 4096> buffer{};
    for (;;) {
        // A wait that times out also returns true, hence the separate check. The deadline covers
        // all reads together, so sending byte by byte gains no time.
        if (!awaitReadable(connection, int(deadline.remainingTime())) || deadline.hasExpired())
            return;
        const ssize_t got = ::recv(connection, buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        if (std::find(buffer.cbegin(), buffer.cbegin() + got, '\n') != buffer.cbegin() + got)
            break;
    }
    [[maybe_unused]] const ssize_t sent =
        ::send(connection, m_line.constData(), size_t(m_line.size()), MSG_NOSIGNAL);
}

bool WaitAnswerer::awaitReadable(int fd, int timeoutMs) {
    std::array<pollfd, 2> watched{pollfd{m_stop.get(), POLLIN, 0}, pollfd{fd, POLLIN, 0}};
    const nfds_t count = fd == m_stop.get() ? 1 : 2;
    for (;;) {
        const int ready = ::poll(watched.data(), count, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        // A timeout counts as true, and a stop wins when both descriptors are ready.
        return ready >= 0 && !(watched[0].revents & POLLIN);
    }
}
