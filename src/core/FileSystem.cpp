/*
 * Creates, writes, flushes, moves, copies and removes files through POSIX calls, with Qt handling
 * paths, whole-file reads and volume space. Before a step that can be made to fail, the methods
 * ask injectedError, directly or through attempt, and treat a non-zero answer as that step's
 * errno. Larger operations are built from the smaller ones, and their order matters:
 * writeAtomically flushes the content before the rename and the folder after it. FileDescriptor
 * closes descriptors and RemoveUnlessKept deletes partial files when an exception unwinds.
 */
#include "FileSystem.h"

#include "UuidText.h"

#include "CancellationError.h"
#include "FileDescriptor.h"
#include "PlatformError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QUuid>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

// Also sets how often a copy looks for a stop request: a file of 2.5 MiB normally takes reads of
// 1, 1 and 0.5 MiB, then one that returns 0.
constexpr std::size_t copyChunkBytes = 1 << 20;

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

[[noreturn]] void fail(const QString& action, const QString& path, int error) {
    throw PlatformError::fromErrno(action.arg(path), error);
}

// The raw names in an open folder, without "." and "..".
QList<QByteArray> entryNames(int folderFd, const QString& path) {
    // Closing a DIR closes its descriptor, so a duplicate is used and the caller's stays open;
    // removeEntryAt still needs it to delete the children. Both share one read position, so a
    // second listing of the same descriptor would not start at the beginning.
    FileDescriptor copy(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    if (!copy.isOpen())
        fail(QStringLiteral("Listing %1"), path, errno);
    std::unique_ptr<DIR, DirectoryCloser> directory(::fdopendir(copy.get()));
    if (!directory)
        fail(QStringLiteral("Listing %1"), path, errno);
    // Released only after fdopendir has succeeded: from here closedir closes the descriptor, and
    // closing it twice could hit a number already reused.
    copy.release();
    QList<QByteArray> names;
    for (;;) {
        // readdir returns null both at the end and on failure. Only errno tells them apart, so it
        // is cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(directory.get());
        if (!entry)
            break;
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    if (errno != 0)
        fail(QStringLiteral("Listing %1"), path, errno);
    return names;
}

FileDescriptor openFolder(const QString& path) {
    FileDescriptor folder(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen())
        fail(QStringLiteral("Opening %1"), path, errno);
    return folder;
}

// Deletes a temporary file that never got its final name.
class RemoveUnlessKept {
public:
    explicit RemoveUnlessKept(QByteArray path) : m_path(std::move(path)) {}
    ~RemoveUnlessKept() {
        if (!m_kept)
            ::unlink(m_path.constData());
    }
    RemoveUnlessKept(const RemoveUnlessKept&) = delete;
    RemoveUnlessKept& operator=(const RemoveUnlessKept&) = delete;
    void keep() { m_kept = true; }

private:
    QByteArray m_path;
    bool m_kept = false;
};

} // namespace

std::shared_ptr<const FileSystem> FileSystem::standard() {
    static const auto instance = std::make_shared<const FileSystem>();
    return instance;
}

void FileSystem::writeAtomically(const QString& path, QByteArrayView bytes) const {
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    // Placed beside the target because rename cannot cross file systems. The UUID keeps
    // simultaneous writes apart, and the shape of the name must stay in step with the pattern in
    // isUnfinishedWrite.
    const QString temporary = folder + QStringLiteral("/.") + target.fileName() + QLatin1Char('.') +
                              uuidText(QUuid::createUuid()) + QStringLiteral(".tmp");
    RemoveUnlessKept cleanup(QFile::encodeName(temporary));
    {
        const FileDescriptor file = createExclusive(temporary);
        writeAll(file, bytes, temporary);
        // Without this flush before the rename, a power cut could leave the final name on a file
        // whose bytes never reached the disk.
        sync(file, temporary);
    }
    const int error = attempt(Operation::rename, path, [&] {
        return ::rename(QFile::encodeName(temporary).constData(),
                        QFile::encodeName(path).constData());
    });
    if (error)
        fail(QStringLiteral("Replacing %1"), path, error);
    // The temporary name is gone after the rename. If the folder flush below fails, the caller
    // gets an exception although the path already holds the new content.
    cleanup.keep();
    // The new name lives in the folder: until the folder is flushed a power cut can undo it.
    syncFolder(folder);
}

bool FileSystem::isUnfinishedWrite(const QString& name) {
    static const QRegularExpression form(QStringLiteral(
        "\\A\\..+\\.[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.tmp\\z"));
    return form.match(name).hasMatch();
}

void FileSystem::makeFolders(const QString& path) const {
    // Drops a trailing slash, without which the parent of "/a/b/" would come out as "/a/b" itself.
    const QString folder = QDir::cleanPath(path);
    const QByteArray name = QFile::encodeName(folder);
    struct stat status {};
    // stat follows links, so a link to a folder counts as an existing folder. When stat fails for
    // whatever reason, the code goes on to mkdir, which reports the cause.
    if (::stat(name.constData(), &status) == 0) {
        if (!S_ISDIR(status.st_mode))
            fail(QStringLiteral("Creating folder %1"), folder, ENOTDIR);
        return;
    }
    const QString parent = QFileInfo(folder).path();
    // The root and "." are their own parents, which ends the recursion. For a missing "a/b/c" the
    // folders are made in the order "a", "a/b", "a/b/c".
    if (parent != folder)
        makeFolders(parent);
    const int error =
        attempt(Operation::makeFolder, folder, [&] { return ::mkdir(name.constData(), 0700); });
    // Another process may create the folder between the stat and the mkdir, so EEXIST is accepted.
    if (error && error != EEXIST)
        fail(QStringLiteral("Creating folder %1"), folder, error);
}

void FileSystem::moveWithoutReplacing(const QString& from, const QString& to) const {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // The flag makes the check for an existing target and the rename a single step, leaving no gap
    // in which a file could appear and be replaced.
    int error = attempt(Operation::rename, to, [&] {
        return ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(),
                           RENAME_NOREPLACE);
    });
    if (error == EINVAL) {
        // Some volumes (NFS among them) cannot refuse to rename over a file; a hard link can.
        error = attempt(Operation::link, to,
                        [&] { return ::link(source.constData(), target.constData()); });
        // The old name goes only once the new one exists, so the file is never without a name. If
        // this unlink fails, both names remain and the error is thrown.
        if (!error)
            error = attempt(Operation::remove, from, [&] { return ::unlink(source.constData()); });
    }
    if (error)
        throw PlatformError::fromErrno(QStringLiteral("Moving %1 to %2").arg(from, to), error);
    syncFolder(QFileInfo(to).absolutePath());
}

void FileSystem::syncFile(const QString& path) const {
    const FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!file.isOpen())
        fail(QStringLiteral("Opening %1"), path, errno);
    // A descriptor open only for reading is enough, as fsync flushes the file's data whichever
    // descriptor wrote it.
    sync(file, path);
}

void FileSystem::remove(const QString& path) const {
    const int error = attempt(Operation::remove, path,
                              [&] { return ::unlink(QFile::encodeName(path).constData()); });
    if (error)
        fail(QStringLiteral("Removing %1"), path, error);
}

void FileSystem::removeTree(const QString& path) const {
    const QFileInfo entry(path);
    // The entry is removed by name relative to its open parent. A path ending in a slash has an
    // empty fileName(), so its removal fails with ENOENT.
    const FileDescriptor folder = openFolder(entry.absolutePath());
    removeEntryAt(folder.get(), QFile::encodeName(entry.fileName()), path);
}

FileSystem::ReadableFile FileSystem::openRegularFile(const QString& path) const {
    // O_NONBLOCK: a pipe put in the file's place after the caller looked must not hang the open.
    ReadableFile file{FileDescriptor(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))};
    if (!file.descriptor.isOpen())
        fail(QStringLiteral("Opening %1"), path, errno);
    struct stat status {};
    // Asks about the open descriptor, not the path, so the file checked is the very one that will
    // be read.
    if (::fstat(file.descriptor.get(), &status) != 0)
        fail(QStringLiteral("Reading %1"), path, errno);
    if (!S_ISREG(status.st_mode))
        fail(QStringLiteral("Opening %1"), path, EINVAL);
    file.size = status.st_size;
    return file;
}

void FileSystem::copyFile(const QString& from, const QString& to, Access access) const {
    copyFile(openRegularFile(from), from, to, access);
}

// Reads from the descriptor's current position to the end of the file, without consulting the
// recorded size; a second copy from the same ReadableFile would therefore start where the first
// stopped. The content is not flushed here: syncFile does that.
void FileSystem::copyFile(const ReadableFile& source, const QString& from, const QString& to,
                          Access access, const std::stop_token& stop) const {
    const FileDescriptor copy = createExclusive(to, access);
    // Set up only after createExclusive has succeeded. Any earlier, a refusal because the
    // destination exists would delete the file already there.
    RemoveUnlessKept cleanup(QFile::encodeName(to));
    std::vector<char> chunk(copyChunkBytes);
    for (;;) {
        throwIfCancelled(stop);
        const ssize_t count = ::read(source.descriptor.get(), chunk.data(), chunk.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            fail(QStringLiteral("Reading %1"), from, errno);
        if (count == 0)
            break;
        writeAll(copy, QByteArrayView(chunk.data(), count), to);
    }
    cleanup.keep();
}

QByteArray FileSystem::readAll(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformError(QStringLiteral("Reading %1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got before a failure, so only the error state tells a cut-off
    // read from a complete one.
    if (file.error() != QFileDevice::NoError)
        throw PlatformError(QStringLiteral("Reading %1: %2").arg(path, file.errorString()));
    return bytes;
}

QStringList FileSystem::list(const QString& folder) const {
    QStringList names;
    for (const QByteArray& name : entryNames(openFolder(folder).get(), folder))
        names.append(QFile::decodeName(name));
    return names;
}

QList<qint64> FileSystem::capacityFigures(const QString& path) const {
    const QStorageInfo volume(path);
    if (!volume.isValid())
        throw PlatformError(QStringLiteral("Reading the free space of %1 failed").arg(path));
    const qint64 available = volume.bytesAvailable();
    return available >= 0 ? QList<qint64>{available} : QList<qint64>{};
}

int FileSystem::injectedError(Operation, const QString&) const {
    return 0;
}

// Repeats a call interrupted by a signal and returns 0 or its errno. The call must return 0 on
// success, so open and write, which return other values, are handled in their own methods.
// Returning the error instead of throwing lets makeFolders accept EEXIST and moveWithoutReplacing
// react to EINVAL.
template <typename Call>
int FileSystem::attempt(Operation operation, const QString& path, Call call) const {
    if (const int injected = injectedError(operation, path))
        return injected;
    int result;
    do {
        result = call();
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

FileDescriptor FileSystem::createExclusive(const QString& path, Access access) const {
    if (const int injected = injectedError(Operation::create, path))
        fail(QStringLiteral("Creating %1"), path, injected);
    // The kernel takes the umask off 0666 as it would for any program the user runs.
    const mode_t mode = access == Access::ownerOnly ? 0600 : 0666;
    // O_EXCL refuses any existing entry with EEXIST, even a dangling link, so nothing already
    // there is opened or emptied.
    FileDescriptor file(
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (!file.isOpen())
        fail(QStringLiteral("Creating %1"), path, errno);
    return file;
}

FileDescriptor FileSystem::createOrEmpty(const QString& path) const {
    if (const int injected = injectedError(Operation::create, path))
        fail(QStringLiteral("Creating %1"), path, injected);
    // O_NOFOLLOW makes the open fail if the last component is a link, so O_TRUNC cannot empty a
    // file elsewhere.
    FileDescriptor file(::open(QFile::encodeName(path).constData(),
                               O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.isOpen())
        fail(QStringLiteral("Creating %1"), path, errno);
    // A file found in the way keeps its mode through the open; it is narrowed here. Anything
    // else found there (a device) is not the app's to change.
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        fail(QStringLiteral("Creating %1"), path, errno);
    // The mask strips the file type and keeps the permission bits: a regular file's 0100644
    // becomes 0644, which differs from 0600 and is changed.
    if (S_ISREG(status.st_mode) && (status.st_mode & 07777) != 0600 &&
        ::fchmod(file.get(), 0600) != 0)
        fail(QStringLiteral("Creating %1"), path, errno);
    return file;
}

void FileSystem::writeAll(const FileDescriptor& file, QByteArrayView bytes,
                          const QString& path) const {
    if (const int injected = injectedError(Operation::write, path))
        fail(QStringLiteral("Writing %1"), path, injected);
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    // write may take fewer bytes than offered: if 4 of 10 are taken, the next round offers the
    // other 6. Empty input writes nothing.
    while (left > 0) {
        const ssize_t written = ::write(file.get(), data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            fail(QStringLiteral("Writing %1"), path, errno);
        data += written;
        left -= written;
    }
}

void FileSystem::sync(const FileDescriptor& file, const QString& path) const {
    const int error = attempt(Operation::sync, path, [&] { return ::fsync(file.get()); });
    if (error)
        fail(QStringLiteral("Flushing %1"), path, error);
}

void FileSystem::syncFolder(const QString& folder) const {
    sync(openFolder(folder), folder);
}

// Works from open folder descriptors, so renaming a parent midway cannot divert the deletion; the
// path serves only messages and injectedError. Each level of nesting holds a descriptor open, and
// a failure leaves what was already removed gone.
void FileSystem::removeEntryAt(int folderFd, const QByteArray& name, const QString& path) const {
    struct stat status {};
    if (::fstatat(folderFd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        fail(QStringLiteral("Removing %1"), path, errno);
    // The status is that of the entry itself, so a link to a folder is not a folder here and only
    // the link is removed.
    const bool isFolder = S_ISDIR(status.st_mode);
    if (isFolder) {
        // O_NOFOLLOW: a folder swapped for a link after the check is refused, not followed.
        const FileDescriptor folder(
            ::openat(folderFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.isOpen())
            fail(QStringLiteral("Removing %1"), path, errno);
        // Children go first because a folder must be empty to be removed. Their names are
        // collected in full beforehand, so deleting does not disturb the listing.
        for (const QByteArray& child : entryNames(folder.get(), path))
            removeEntryAt(folder.get(), child, path + QLatin1Char('/') + QFile::decodeName(child));
    }
    const int error = attempt(Operation::remove, path, [&] {
        return ::unlinkat(folderFd, name.constData(), isFolder ? AT_REMOVEDIR : 0);
    });
    if (error)
        fail(QStringLiteral("Removing %1"), path, error);
}
