/*
 * Creates, reads and inspects files, reporting most errors to Qt Test instead of returning them.
 * By default a failed check leaves only the helper, so the calling test runs on, after a failed
 * read() with an empty array. makeUnreadable() also tells its caller through its result whether it
 * worked.
 */
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace TestFiles {

void write(const QString& path, const QByteArray& bytes) {
    QVERIFY2(QDir().mkpath(QFileInfo(path).absolutePath()), qPrintable(path));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QTest::qFail(qPrintable(path + QStringLiteral(": ") + file.errorString()), __FILE__,
                     __LINE__);
        return {};
    }
    return file.readAll();
}

QByteArray randomBytes(qsizetype size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool makeUnreadable(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // Tries a real open, since permission bits do not tell what root may do. Only EACCES counts,
    // so a missing file is not taken for an unreadable one.
    const auto unreadable = [&] {
        const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return errno == EACCES;
        ::close(fd);
        return false;
    };
    write(path, "RIFF");
    if (::chmod(name.constData(), 0) == 0 && unreadable())
        return true;
    // Root gets here because it can still open the file. The file must go first, as a link cannot
    // be created over an existing name.
    QFile::remove(path);
    return QFile::link(QStringLiteral("/proc/sys/vm/drop_caches"), path) && unreadable();
}

void setModified(const QString& path, qint64 unixSeconds) {
    // The first entry is the access time, which is set to the same second.
    const timespec times[2] = {{time_t(unixSeconds), 0}, {time_t(unixSeconds), 0}};
    QVERIFY2(
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0,
        qPrintable(path));
}

unsigned mode(const QString& path) {
    struct stat status {};
    // lstat describes a link itself, not its target. If it fails, the zeroed status makes the
    // result 0.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        QTest::qFail(qPrintable(path), __FILE__, __LINE__);
    // The mask drops the file type and keeps setuid, setgid and sticky beside the nine permission
    // bits.
    return status.st_mode & 07777;
}

} // namespace TestFiles
