#include "FileExporter.h"

#include "AppModel.h"
#include "AudioError.h"
#include "ErrorText.h"
#include "ExportCopier.h"
#include "PoolWork.h"

#include <QFileInfo>
#include <QThreadPool>

FileExporter::FileExporter(QObject* parent) : QObject(parent) {}

void FileExporter::setApp(AppModel* app) {
    if (std::exchange(m_app, app) != app)
        emit appChanged();
}

void FileExporter::exportFiles(const QList<QUrl>& files, const QUrl& destination, bool named) {
    const auto refuse = [this](const AudioError& error) { emit finished(false, errorText(error)); };
    if (!m_app)
        return refuse(AudioError(AudioError::Code::unsupported));
    QStringList paths;
    for (const QUrl& file : files) {
        if (!file.isLocalFile())
            return refuse(AudioError(AudioError::Code::unsupported));
        paths.append(file.toLocalFile());
    }
    // A location the dialog hands back outside the local file system cannot be written by us.
    if (paths.isEmpty() || !destination.isLocalFile() || (named && paths.size() != 1))
        return refuse(AudioError(AudioError::Code::unsupported));
    const QFileInfo picked(destination.toLocalFile());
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
