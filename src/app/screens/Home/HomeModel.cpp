#include "HomeModel.h"

#include "AppModel.h"
#include "EngineSingleton.h"
#include "FileChooser.h"
#include "Localization.h"
#include "MediaFileTypes.h"
#include "StoreChanged.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The standard folder when it exists; a picker shown a missing folder would show nothing.
QUrl startFolder(QStandardPaths::StandardLocation location) {
    const QUrl standard = QUrl::fromLocalFile(QStandardPaths::writableLocation(location));
    return QUrl::fromLocalFile(FileChooser::startFolder(standard));
}

// The folder of the picked files; the one before when nothing was picked.
QUrl folderOf(const QList<QUrl>& picked, const QUrl& before) {
    if (picked.isEmpty() || !picked.first().isLocalFile())
        return before;
    return QUrl::fromLocalFile(QFileInfo(picked.first().toLocalFile()).absolutePath());
}

} // namespace

HomeModel::HomeModel(AppModel* app, QObject* parent)
    : QObject(parent), m_app(app), m_quickTools(new QuickToolModel(this)),
      m_fileFolder(startFolder(QStandardPaths::MusicLocation)),
      m_videoFolder(startFolder(QStandardPaths::MoviesLocation)) {}

HomeModel* HomeModel::create(QQmlEngine* engine, QJSEngine*) {
    // The engine owns what it is handed here and drops it with the window.
    return new HomeModel(engineSingleton<AppModel>(engine));
}

QStringList HomeModel::fileFilters(int) const {
    return {MediaFileTypes::nameFilter(L(QStringLiteral("files.supported")),
                                       MediaFileTypes::extensions()),
            MediaFileTypes::anyFileFilter(L(QStringLiteral("files.all")))};
}

QStringList HomeModel::videoFilters(int) const {
    return {MediaFileTypes::nameFilter(L(QStringLiteral("files.videos")),
                                       MediaFileTypes::videoExtensions())};
}

void HomeModel::useQuickTool(const QString& key) {
    const std::optional<QuickToolModel::Tool> tool = QuickToolModel::tool(key);
    if (!tool)
        return;
    // Two separate writes, as two taps of the editor would make: each saves the draft.
    ConversionRecipe recipe = m_app->recipe();
    recipe.format = tool->format;
    m_app->setRecipe(recipe);
    if (tool->bitrate) {
        recipe.bitrate = *tool->bitrate;
        m_app->setRecipe(recipe);
    }
    if (m_app->sources().isEmpty())
        emit filesRequested();
    else
        m_app->setShowEditor(true);
}

QCoro::QmlTask HomeModel::importFiles(const QList<QUrl>& files) {
    storeChanged(m_fileFolder, folderOf(files, m_fileFolder), this, &HomeModel::fileFolderChanged);
    return m_app->importURLs(files);
}

QCoro::QmlTask HomeModel::importVideos(const QList<QUrl>& videos) {
    storeChanged(m_videoFolder, folderOf(videos, m_videoFolder), this,
                 &HomeModel::videoFolderChanged);
    return m_app->importVideos(videos);
}
