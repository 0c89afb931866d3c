#include "ImportService.h"

#include "AudioError.h"
#include "CancellationError.h"
#include "FFmpegError.h"
#include "FileNames.h"
#include "MediaProbe.h"
#include "MissingFileError.h"
#include "PlatformError.h"
#include "UnreadableNameError.h"
#include "UuidText.h"

#include <QFileInfo>
#include <QUuid>

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>
#include <limits>
#include <optional>

namespace {

[[noreturn]] void unsupported() {
    throw AudioError(AudioError::Code::unsupported);
}

// A file URL naming a host would be read as a local path of the same spelling ("//host/...").
bool isLocalFile(const QUrl& url) {
    return url.isLocalFile() && url.host().isEmpty();
}

// Opens the picked file. A file that is not there is reported so, what names no regular file is
// not supported and one that cannot be read is refused as corrupt, all for good; a shortage of the
// process's own resources passes, and keeps the system's message.
FileSystem::ReadableFile openPicked(const FileSystem& fileSystem, const QString& path) {
    try {
        return fileSystem.openRegularFile(path);
    } catch (const PlatformError& error) {
        switch (error.errorNumber()) {
        case ENOENT:
        case ENOTDIR:
            // Bytes of a name that were not UTF-8 arrive as replacement characters, which name
            // another file than the one chosen.
            if (path.contains(QChar::ReplacementCharacter))
                throw UnreadableNameError();
            throw MissingFileError();
        case ELOOP:
        case ENAMETOOLONG:
        case EINVAL: // not a regular file
        case ENXIO:
        case ENODEV:
            unsupported();
        case EACCES:
        case EPERM:
        case EIO:
            throw AudioError(AudioError::Code::corrupt);
        default:
            throw;
        }
    }
}

// FFmpeg failed on the copy: data it has no reader for is not supported, data it cannot make
// sense of is corrupt. Memory, descriptors and the disk fail on their own account.
std::optional<AudioError::Code> dataFault(const FFmpegError& error) {
    switch (error.code()) {
    case AVERROR(ENOMEM):
    case AVERROR(EMFILE):
    case AVERROR(ENFILE):
    case AVERROR(EIO):
        return std::nullopt;
    case AVERROR_DEMUXER_NOT_FOUND:
    case AVERROR_DECODER_NOT_FOUND:
    case AVERROR_STREAM_NOT_FOUND:
    case AVERROR_PATCHWELCOME:
        return AudioError::Code::unsupported;
    default:
        return AudioError::Code::corrupt;
    }
}

} // namespace

QCoro::Task<MediaSource> ImportService::importFile(QUrl url, std::stop_token stop) {
    return m_executor.run([this, url, stop] { return importFileNow(url, stop); });
}

MediaSource ImportService::importFileNow(const QUrl& url, const std::stop_token& stop) const {
    if (!isLocalFile(url))
        unsupported();
    const QString path = url.toLocalFile();
    const FileSystem& fileSystem = m_workspace.fileSystem();
    const QString name =
        uuidText(QUuid::createUuid()) + QLatin1Char('.') + pathExtension(path).toLower();
    const QString destination = m_workspace.sources() + QLatin1Char('/') + name;
    {
        const FileSystem::ReadableFile source = openPicked(fileSystem, path);
        constexpr qint64 largest = std::numeric_limits<qint64>::max();
        m_workspace.checkSpace(source.size > largest / 2 ? largest : 2 * source.size);
        fileSystem.copyFile(source, path, destination, FileSystem::Access::ownerOnly, stop);
    }
    const auto removeCopy = [&] {
        try {
            fileSystem.remove(destination);
        } catch (const PlatformError&) { // the probe's error is the one to report
        }
    };
    try {
        throwIfCancelled(stop);
        MediaSource source = MediaProbe().inspect(destination, QFileInfo(path).fileName(), name);
        throwIfCancelled(stop);
        return source;
    } catch (const FFmpegError& error) {
        removeCopy();
        if (const std::optional<AudioError::Code> code = dataFault(error))
            throw AudioError(*code);
        throw;
    } catch (...) {
        removeCopy();
        throw;
    }
}
