#pragma once

#include "FileDescriptor.h"

#include <QByteArray>
#include <QString>

// A Unix socket's file as bind() and connect() can name it, however long the folders above it
// are: a path too long for a socket address is reached through an open handle on its folder
// ("/proc/self/fd/N/name"), which stays valid while this object lives. The file itself stays where
// the path says, with that folder's permissions.
class SocketPath {
public:
    explicit SocketPath(const QString& path);

    // Empty when the path is too long and its folder cannot be opened.
    QByteArray address() const { return m_address; }

private:
    FileDescriptor m_folder;
    QByteArray m_address;
};
