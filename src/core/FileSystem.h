#pragma once

#include "FileDescriptor.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <stop_token>

// Every change the app makes to the disk passes through here, one step at a time, so that a test
// can make any single step fail the way the OS would and look at what is left. Failures are thrown
// as PlatformError carrying the OS's own message.
class FileSystem {
public:
    enum class Operation { makeFolder, create, write, sync, rename, link, remove };
    // Who may read a file the app creates: the account alone (everything the app keeps), or
    // whoever the user's umask lets read a new file (a copy the user saves out of the app).
    enum class Access { ownerOnly, userDefault };

    virtual ~FileSystem() = default;

    // The shared instance that works on the real disk.
    static std::shared_ptr<const FileSystem> standard();

    // Replaces the file so that any reader, even after a crash or a power cut, finds either the
    // old content or the new, never a mix.
    void writeAtomically(const QString& path, QByteArrayView bytes) const;
    // Whether the name is that of the hidden temporary file a write above works in, which a
    // process killed before the rename leaves behind.
    static bool isUnfinishedWrite(const QString& name);

    // Creates the folder and any missing parents, owner-only; an existing folder is no error.
    void makeFolders(const QString& path) const;
    // Moves a file, refusing to replace one already at the destination, and makes the move durable.
    void moveWithoutReplacing(const QString& from, const QString& to) const;
    // Flushes a file's content to the disk.
    void syncFile(const QString& path) const;
    // Removes one file or symbolic link.
    void remove(const QString& path) const;
    // Removes a file, link or folder with all it holds, never following a symbolic link.
    void removeTree(const QString& path) const;

    // A regular file open for reading, and its size when it was opened.
    struct ReadableFile {
        FileDescriptor descriptor;
        qint64 size = 0;
    };
    // Opens a regular file (following links) for reading. The open never waits, so a pipe or a
    // device found in the file's place cannot hang it; that, a folder, or anything else but a
    // regular file is then refused with EINVAL.
    ReadableFile openRegularFile(const QString& path) const;

    // Copies a regular file (following links) into a new file that may not exist yet, owner-only
    // unless told otherwise. The copy is a new file with times of its own; one that fails
    // part-way is removed again.
    void copyFile(const QString& from, const QString& to, Access access = Access::ownerOnly) const;
    // The same from a file opened above; `from` names it in errors. A stop asked for on the way
    // ends the copy at its next chunk with CancellationError, the partial copy removed.
    void copyFile(const ReadableFile& source, const QString& from, const QString& to,
                  Access access = Access::ownerOnly, const std::stop_token& stop = {}) const;

    // For files written piece by piece: a new file (refusing an existing one), whole writes at
    // its position, and a flush of its content to the disk.
    FileDescriptor createExclusive(const QString& path, Access access = Access::ownerOnly) const;
    // For a file the app keeps under a name of its own: the file emptied, or created, and
    // owner-only either way, open for reading and writing.
    FileDescriptor createOrEmpty(const QString& path) const;
    void writeAll(const FileDescriptor& file, QByteArrayView bytes, const QString& path) const;
    void sync(const FileDescriptor& file, const QString& path) const;

    QByteArray readAll(const QString& path) const;
    // The names in a folder, hidden ones included, in the order the OS lists them.
    QStringList list(const QString& folder) const;

    // The free-space figures of the volume holding the path; empty when the volume gives none.
    virtual QList<qint64> capacityFigures(const QString& path) const;

protected:
    // Asked before every step that changes the disk; a non-zero errno makes that step fail.
    virtual int injectedError(Operation operation, const QString& path) const;

private:
    template <typename Call> int attempt(Operation operation, const QString& path, Call call) const;
    void syncFolder(const QString& folder) const;
    void removeEntryAt(int folderFd, const QByteArray& name, const QString& path) const;
};
