/*
 * Moves the process into its own mount namespace once, then mounts a read-only view or a small
 * tmpfs over a folder for as long as the returned object lives. readOnly() and small() do not
 * enter the namespace themselves, so available() must have returned an empty string first. They
 * throw when a mount call fails. A non-empty m_folder marks the object that has to detach the
 * mount.
 */
#include "PrivateMount.h"

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

// Reads errno, so it must run before another call can change it.
QString failed(const char* step) {
    return QString::fromLatin1(step) + QStringLiteral(": ") +
           QString::fromLocal8Bit(std::strerror(errno));
}

bool writeProcFile(const char* path, const QByteArray& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The kernel wants an ID map in a single write, so a short write counts as failure and is not
    // continued.
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return written;
}

QString enter() {
    // The IDs are read before unshare, because inside a new user namespace they show as the
    // overflow ID until the maps are written.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // Without root, the user namespace lends the rights to mount; it needs a single thread.
    if (::unshare(CLONE_NEWNS | (uid == 0 ? 0 : CLONE_NEWUSER)) != 0)
        return failed("Entering a mount namespace");
    if (uid != 0) {
        // Without privileges, gid_map can be written only after setgroups is denied. For user 1000
        // the line "0 1000 1" makes that one user root inside the namespace.
        if (!writeProcFile("/proc/self/setgroups", "deny") ||
            !writeProcFile("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") ||
            !writeProcFile("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
            return failed("Mapping the user into the namespace");
    }
    // Nothing mounted here may reach the namespace the process came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failed("Making the mounts private");
    return {};
}

void check(bool done, const char* step, const QString& folder) {
    if (!done)
        throw std::runtime_error(
            (failed(step) + QStringLiteral(" (") + folder + QLatin1Char(')')).toStdString());
}

} // namespace

QString PrivateMount::available() {
    // The static runs enter() once; later calls return the first result, a failure included.
    static const QString reason = enter();
    return reason;
}

PrivateMount PrivateMount::readOnly(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    check(::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0,
          "Binding a folder", folder);
    // The object owns the bind mount from here, so a failed remount detaches it as the exception
    // leaves.
    PrivateMount mounted(folder);
    // A plain bind ignores the read-only flag, which is why a second call has to set it.
    check(::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) ==
              0,
          "Making a folder read-only", folder);
    return mounted;
}

PrivateMount PrivateMount::small(const QString& folder, qint64 bytes) {
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    check(::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                  options.constData()) == 0,
          "Mounting a small volume", folder);
    return PrivateMount(folder);
}

PrivateMount::~PrivateMount() {
    // A lazy detach works even while a file in the mount is still open.
    if (!m_folder.isEmpty())
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

PrivateMount::PrivateMount(PrivateMount&& other) noexcept : m_folder(std::move(other.m_folder)) {
    // Cleared explicitly, so that only the new owner unmounts the folder.
    other.m_folder.clear();
}
