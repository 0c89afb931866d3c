/*
 * Carries SIGINT and SIGTERM out of the signal handler into the event loop. The handler writes one
 * byte to a socket pair; the notifier on the other end reads it and emits interrupted(). While
 * exitNow is raised, the handler writes the stored message and ends the process itself. The state
 * is global because a signal handler receives no object.
 */
#include "InterruptWatcher.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler may only write to a descriptor; the notifier reads it on the main thread.
int interruptPipe[2] = {-1, -1};

// Set before exitNow is raised and left alone while it is, so the handler reads them whole.
QByteArray exitMessage;
int exitStatus = 0;
std::atomic<bool> exitNow = false;

void onSignal(int) {
    if (exitNow) {
        // Only write and _exit are called here, as both are async-signal-safe; exit would run
        // cleanup handlers in the middle of interrupted code.
        [[maybe_unused]] const ssize_t ignored =
            ::write(STDERR_FILENO, exitMessage.constData(), size_t(exitMessage.size()));
        ::_exit(exitStatus);
    }
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(interruptPipe[1], &byte, 1);
}

} // namespace

InterruptWatcher::InterruptWatcher(QObject* parent) : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, interruptPipe) != 0)
        return;
    // Reached only with a working pair; without one, both signals keep their previous action.
    m_notifier = std::make_unique<QSocketNotifier>(interruptPipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] const ssize_t ignored = ::read(interruptPipe[0], &byte, 1);
        emit interrupted();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

void InterruptWatcher::exitAtOnce(QByteArray message, int status) {
    exitNow = false;
    exitMessage = std::move(message);
    exitStatus = status;
    exitNow = true;
}

void InterruptWatcher::deliver() {
    exitNow = false;
}

InterruptWatcher::~InterruptWatcher() {
    exitNow = false;
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    // The notifier goes before the descriptor it watches is closed.
    m_notifier.reset();
    for (int& end : interruptPipe) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}
