#include "ImportService.h"

#include "AudioError.h"
#include "FileNames.h"
#include "MediaProbe.h"
#include "PlatformError.h"
#include "UuidText.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sys/stat.h>

#include <cerrno>
#include <limits>

namespace {

[[noreturn]] void unsupported() {
    throw AudioError(AudioError::Code::unsupported);
}

// A file URL naming a host would be read as a local path of the same spelling ("//host/...").
bool isLocalFile(const QUrl& url) {
    return url.isLocalFile() && url.host().isEmpty();
}

} // namespace

QCoro::Task<MediaSource> ImportService::importFile(QUrl url) {
    return m_executor.run([this, url] { return importFileNow(url); });
}

MediaSource ImportService::importFileNow(const QUrl& url) const {
    if (!isLocalFile(url))
        unsupported();
    const QString path = url.toLocalFile();
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        throw PlatformError::fromErrno(QStringLiteral("Reading %1").arg(path), errno);
    if (!S_ISREG(status.st_mode))
        unsupported();
    const qint64 size = status.st_size;
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    m_workspace.checkSpace(size > largest / 2 ? largest : 2 * size);

    const QString name =
        uuidText(QUuid::createUuid()) + QLatin1Char('.') + pathExtension(path).toLower();
    const QString destination = m_workspace.sources() + QLatin1Char('/') + name;
    const FileSystem& fileSystem = m_workspace.fileSystem();
    fileSystem.copyFile(path, destination);
    try {
        return MediaProbe().inspect(destination, QFileInfo(path).fileName(), name);
    } catch (...) {
        try {
            fileSystem.remove(destination);
        } catch (const PlatformError&) { // the probe's error is the one to report
        }
        throw;
    }
}
