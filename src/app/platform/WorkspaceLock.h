#pragma once

#include "FileDescriptor.h"

#include <QString>

#include <optional>

// The workspace's lock file, held with an advisory lock for the life of the process that owns the
// workspace. The kernel drops the lock with the process, so a lock nobody holds is free whatever
// the file says; its contents only name the holder for messages.
class WorkspaceLock {
public:
    explicit WorkspaceLock(QString path) : m_path(std::move(path)) {}
    ~WorkspaceLock();
    WorkspaceLock(const WorkspaceLock&) = delete;
    WorkspaceLock& operator=(const WorkspaceLock&) = delete;

    // Never waits: false while another process (or another handle in this one) holds the lock.
    bool tryLock();
    // The process the file names, when it names one.
    std::optional<qint64> holder() const;

private:
    QString m_path;
    FileDescriptor m_fd;
};
