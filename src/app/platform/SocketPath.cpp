/*
 * Picks the address once, in the constructor: the path itself when it fits, otherwise a short name
 * through a handle on its folder, or an empty address when neither works.
 */
#include "SocketPath.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/un.h>

SocketPath::SocketPath(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // Room for the terminating zero.
    constexpr qsizetype limit = sizeof(sockaddr_un::sun_path) - 1;
    if (name.size() <= limit) {
        m_address = name;
        return;
    }
    const QFileInfo file(path);
    m_folder = FileDescriptor(::open(QFile::encodeName(file.absolutePath()).constData(),
                                     O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!m_folder.isOpen())
        return;
    const QByteArray shortName = "/proc/self/fd/" + QByteArray::number(m_folder.get()) + '/' +
                                 QFile::encodeName(file.fileName());
    // A file name that is too long by itself leaves the address empty too, even with the folder
    // open.
    if (shortName.size() <= limit)
        m_address = shortName;
}
