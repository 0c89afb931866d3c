#include "ShareImporter.h"

#include "ShareCopyName.h"
#include "ShareError.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

namespace {

constexpr qsizetype maximumFiles = 100;
constexpr qint64 maximumBytes = 500'000'000;

// Closes the descriptor it owns.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

void check(bool ok, const QString& path) {
    if (!ok)
        throw ShareError::fromErrno(errno, path);
}

// A path as given, or the local path of a file URL; nullopt for any other kind of address. A
// name that only looks like an address ("Live:Berlin.wav") is a path when such a file exists.
std::optional<QString> localPath(const QString& attachment) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    const bool isAddress = attachment.startsWith(u"file:", Qt::CaseInsensitive) ||
                           (scheme.match(attachment).hasMatch() && !QFileInfo::exists(attachment));
    if (!isAddress)
        return QFileInfo(attachment).absoluteFilePath();
    const QUrl url(attachment);
    if (!url.isLocalFile())
        return std::nullopt;
    return url.toLocalFile();
}

// The audio and video files the app imports whose types the desktop's database may not know
// (it has none for Core Audio files), as the app's own file dialogs offer them.
bool hasMediaExtension(const QString& name) {
    static const QStringList extensions =
        QStringLiteral(
            "mp3 m4a m4b aac wav aif aiff aifc caf flac ogg oga opus mka weba wma ac3 amr "
            "ape wv mp4 m4v mov mkv webm avi mpg mpeg ts m2ts mts 3gp 3g2 wmv flv")
            .split(u' ');
    return extensions.contains(QFileInfo(name).suffix(), Qt::CaseInsensitive);
}

bool isMedia(const QMimeType& type) {
    QStringList names = type.allAncestors();
    names.prepend(type.name());
    for (const QString& name : names) {
        if (name.startsWith(u"audio/") || name.startsWith(u"video/") || name == u"application/ogg")
            return true;
    }
    return false;
}

// Only a regular file's content is looked at; a pipe or a device is judged by its name alone
// and never opened here.
bool offersMedia(const QString& attachment) {
    const auto path = localPath(attachment);
    const QString name = path ? *path : QUrl(attachment).path();
    if (hasMediaExtension(name))
        return true;
    const QFileInfo info(name);
    const auto mode = info.isFile() ? QMimeDatabase::MatchDefault : QMimeDatabase::MatchExtension;
    return isMedia(QMimeDatabase().mimeTypeForFile(name, mode));
}

// The kernel copies on its own where it can; between some volumes only a plain read and write do.
void copyRange(int from, int to, off_t start, off_t end, const QString& path) {
    off_t in = start;
    off_t out = start;
    while (in < end) {
        const ssize_t copied = ::copy_file_range(from, &in, to, &out, size_t(end - in), 0);
        if (copied > 0)
            continue;
        if (copied == 0)
            return;
        check(errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP, path);
        break;
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (in < end) {
        const ssize_t read =
            ::pread(from, buffer.data(), size_t(std::min<off_t>(end - in, buffer.size())), in);
        check(read >= 0, path);
        if (read == 0)
            return;
        for (ssize_t written = 0; written < read;) {
            const ssize_t step =
                ::pwrite(to, buffer.constData() + written, size_t(read - written), in + written);
            check(step >= 0, path);
            written += step;
        }
        in += read;
    }
}

// Copies the data of a regular file, leaving its holes as holes.
void copyData(int from, int to, qint64 size, const QString& path) {
    off_t offset = 0;
    while (offset < size) {
        off_t data = ::lseek(from, offset, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break;
        check(data >= 0, path);
        const off_t hole = ::lseek(from, data, SEEK_HOLE);
        check(hole >= 0, path);
        copyRange(from, to, data, hole, path);
        offset = hole;
    }
    check(::ftruncate(to, size) == 0, path);
}

// Checks the shared file and copies it under its new name into the share folder.
QString copySharedFile(const QString& attachment, const QString& folder) {
    const auto path = localPath(attachment);
    if (!path)
        throw ShareError(ShareError::notAFile);
    // Opening without blocking and judging the opened file leaves no gap between test and read.
    const Descriptor source(::open(native(*path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    check(source.get() >= 0, *path);
    struct stat status {};
    check(::fstat(source.get(), &status) == 0, *path);
    if (!S_ISREG(status.st_mode) || status.st_size < 1 || status.st_size > maximumBytes)
        throw ShareError(ShareError::badSize);

    const QString name = shareCopyName(QFileInfo(*path).fileName(), QUuid::createUuid());
    const QString copyPath = folder + u'/' + name;
    const Descriptor copy(
        ::open(native(copyPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    check(copy.get() >= 0, copyPath);
    copyData(source.get(), copy.get(), status.st_size, *path);
    // The manifest may name the copy only once its bytes are on the disk.
    check(::fsync(copy.get()) == 0, copyPath);
    return name;
}

void syncFolder(const QString& folder) {
    const Descriptor descriptor(
        ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    check(descriptor.get() >= 0 && ::fsync(descriptor.get()) == 0, folder);
}

void writeManifest(const QStringList& names, const QString& folder) {
    const QByteArray bytes =
        QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact);
    const QString temporary = folder + QStringLiteral("/.manifest.json.tmp");
    {
        const Descriptor file(
            ::open(native(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        check(file.get() >= 0, temporary);
        for (qsizetype written = 0; written < bytes.size();) {
            const ssize_t step =
                ::write(file.get(), bytes.constData() + written, size_t(bytes.size() - written));
            check(step >= 0, temporary);
            written += step;
        }
        check(::fsync(file.get()) == 0, temporary);
    }
    const QString manifest = folder + QStringLiteral("/manifest.json");
    check(::rename(native(temporary).constData(), native(manifest).constData()) == 0, manifest);
    syncFolder(folder);
}

// Creates the folder and every missing folder above it, owner-only as the data folders are.
void makeFolders(const QString& path) {
    const QString parent = QFileInfo(path).path();
    if (parent != path && !QFileInfo::exists(parent))
        makeFolders(parent);
    check(::mkdir(native(path).constData(), 0700) == 0 || errno == EEXIST, path);
}

} // namespace

QString ShareImporter::standardInbox() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/BrevantaShared/Inbox");
}

ShareImporter::ShareImporter(QString inbox) : m_inbox(std::move(inbox)) {}

QString ShareImporter::importAttachments(const QStringList& attachments) const {
    makeFolders(m_inbox);
    const QString folder =
        m_inbox + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    check(::mkdir(native(folder).constData(), 0700) == 0, folder);
    try {
        const QStringList names = copyAll(attachments, folder);
        writeManifest(names, folder);
    } catch (...) {
        QDir(folder).removeRecursively();
        throw;
    }
    return folder;
}

QStringList ShareImporter::copyAll(const QStringList& attachments, const QString& folder) const {
    QStringList names;
    for (const QString& attachment : attachments) {
        if (names.size() >= maximumFiles)
            throw ShareError(ShareError::tooManyFiles);
        if (offersMedia(attachment))
            names.append(copySharedFile(attachment, folder));
    }
    if (names.isEmpty())
        throw ShareError(ShareError::nothingShared);
    return names;
}
