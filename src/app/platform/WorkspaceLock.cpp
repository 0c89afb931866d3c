#include "WorkspaceLock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

WorkspaceLock::~WorkspaceLock() {
    // Emptied first, so the file names nobody once the lock is free.
    if (m_fd.isOpen()) {
        [[maybe_unused]] const int emptied = ::ftruncate(m_fd.get(), 0);
    }
}

bool WorkspaceLock::tryLock() {
    if (m_fd.isOpen())
        return true;
    FileDescriptor fd(::open(QFile::encodeName(m_path).constData(),
                             O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.isOpen() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // The record only helps a message, so failing to write it does not give the lock up.
    if (::ftruncate(fd.get(), 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd.get(), pid.constData(), pid.size(), 0);
    }
    m_fd = std::move(fd);
    return true;
}

std::optional<qint64> WorkspaceLock::holder() const {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const qint64 pid = file.readLine(32).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0)
        return std::nullopt;
    return pid;
}
