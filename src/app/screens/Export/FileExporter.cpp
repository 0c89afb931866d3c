#include "FileExporter.h"

#include "AppModel.h"
#include "AudioError.h"
#include "ErrorText.h"
#include "ExportCopier.h"
#include "Localization.h"
#include "PoolWork.h"
#include "UrlList.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

namespace {

// A place as choosers hand it back: a file address, or a plain path as text or as an address
// without a scheme. Nothing when it is not on the local file system.
std::optional<QString> localPath(const QVariant& place) {
    if (place.metaType() == QMetaType::fromType<QString>()) {
        const QString text = place.toString();
        if (QDir::isAbsolutePath(text))
            return QDir::cleanPath(text);
    }
    const QUrl url = place.toUrl();
    // A file address naming another machine is not ours to write.
    if (url.isLocalFile() && (url.host().isEmpty() || url.host() == QLatin1String("localhost")))
        return QDir::cleanPath(url.toLocalFile());
    if (url.scheme().isEmpty() && QDir::isAbsolutePath(url.path())) {
        return QDir::cleanPath(QUrl::fromPercentEncoding(url.toEncoded()));
    }
    return std::nullopt;
}

} // namespace

FileExporter::FileExporter(QObject* parent) : QObject(parent) {}

void FileExporter::setApp(AppModel* app) {
    if (std::exchange(m_app, app) != app)
        emit appChanged();
}

void FileExporter::exportFiles(const QVariant& files, const QVariant& destination, bool named) {
    const QList<QUrl> given = urlList(files);
    if (!m_app || given.isEmpty() || (named && given.size() != 1)) {
        emit finished(false, errorText(AudioError(AudioError::Code::unsupported)));
        return;
    }
    // Only the local file system is ours to read and write; a chooser may hand back other places.
    const auto notLocal = [this] { emit finished(false, L(QStringLiteral("export.not.local"))); };
    QStringList paths;
    for (const QUrl& file : given) {
        const std::optional<QString> path = localPath(file);
        if (!path)
            return notLocal();
        paths.append(*path);
    }
    const std::optional<QString> place = localPath(destination);
    if (!place)
        return notLocal();
    const QFileInfo picked(*place);
    if (named)
        run(paths, picked.absolutePath(), picked.fileName());
    else
        run(paths, picked.absoluteFilePath(), std::nullopt);
}

QCoro::Task<> FileExporter::run(QStringList files, QString folder, std::optional<QString> name) {
    const QPointer self(this);
    const ExportCopier copier(m_app->workspace().sharedFileSystem());
    auto copying = [copier, files, folder, name] { return copier.copy(files, folder, name); };
    QString failure;
    try {
        QCoro::Task<QStringList> copied =
            runOnPool(*QThreadPool::globalInstance(), std::move(copying));
        co_await copied;
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!self)
        co_return;
    emit finished(failure.isEmpty(), failure);
}
