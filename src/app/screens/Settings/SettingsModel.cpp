/*
 * Prepares what the settings screen shows and guards the clearing of the cache. The pickers get
 * functions instead of finished lists, so their titles can be made again in another language.
 * Library size and clearability are stored values, worked out once at construction and then again
 * on the signals of the coordinator and the app; a language change rewrites the size too.
 */
#include "SettingsModel.h"

#include "AppLanguage.h"
#include "AppModel.h"
#include "DisplayText.h"
#include "EngineSingleton.h"
#include "ErrorText.h"
#include "Localization.h"
#include "StoreChanged.h"
#include "TextLookup.h"
#include "VersionLine.h"

#include <QUrl>

#include <numeric>

namespace {

QList<Choice> formatChoices() {
    QList<Choice> choices;
    for (OutputFormat format : allCases<OutputFormat>())
        choices.append({rawValue(format), formatTitle(format), {}});
    return choices;
}

QList<Choice> appearanceChoices() {
    QList<Choice> choices;
    // Each value doubles as the text key of its title.
    for (const char* value : {"system", "light", "dark"})
        choices.append({QLatin1String(value), L(QLatin1String(value)), {}});
    return choices;
}

// Each language under its own name, whatever the interface language.
QList<Choice> languageChoices() {
    QList<Choice> choices{{QStringLiteral("system"), L(QStringLiteral("system")), {}}};
    for (const AppLanguage& language : AppLanguage::available())
        choices.append({language.code, language.name, {}});
    return choices;
}

} // namespace

QString SettingsModel::configuredSupportAddress() {
    return QStringLiteral(BREVANTA_SUPPORT_MAIL);
}

QString SettingsModel::mailLink(const QString& address) {
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return {};
    QUrl link;
    link.setScheme(QStringLiteral("mailto"));
    // The address is set as a path, so characters special to a link are encoded: a space inside
    // becomes %20, and a question mark does not open a query.
    link.setPath(trimmed);
    return link.toString(QUrl::FullyEncoded);
}

// The app must not be null, as its coordinator is fetched at once.
SettingsModel::SettingsModel(AppModel* app, const QString& supportAddress, QObject* parent)
    : QObject(parent), m_app(app), m_formats(new ChoiceListModel(formatChoices, this)),
      m_appearances(new ChoiceListModel(appearanceChoices, this)),
      m_languages(new ChoiceListModel(languageChoices, this)),
      m_contactURL(mailLink(supportAddress)), m_versionLine(shippedVersionLine()) {
    BatchCoordinator* batch = app->batch();
    // A converting job, the recovery, a ZIP export and a preview render all work in the cache.
    const auto updateClearable = [this, app] {
        storeChanged(m_canClearCache, !app->busyWithCache(), this,
                     &SettingsModel::canClearCacheChanged);
    };
    connect(batch, &BatchCoordinator::libraryChanged, this, &SettingsModel::updateLibrarySize);
    connect(app, &AppModel::busyWithCacheChanged, this, updateClearable);
    // The signals report only later changes, so the first values are worked out here.
    updateLibrarySize();
    updateClearable();
}

SettingsModel* SettingsModel::create(QQmlEngine* engine, QJSEngine*) {
    // The engine owns what it is handed here and drops it with the window.
    auto* model = new SettingsModel(engineSingleton<AppModel>(engine));
    connect(engineSingleton<TextLookup>(engine), &TextLookup::languageApplied, model,
            &SettingsModel::retitle);
    return model;
}

void SettingsModel::retitle() {
    m_appearances->refresh();
    m_languages->refresh();
    updateLibrarySize();
}

void SettingsModel::updateLibrarySize() {
    const QList<LibraryItem> library = m_app->batch()->library();
    // The sum starts as a qint64 because std::accumulate keeps its total in the type of the start
    // value; a plain 0 would hold it in an int, too small from 2 GiB on.
    const qint64 bytes =
        std::accumulate(library.cbegin(), library.cend(), qint64(0),
                        [](qint64 sum, const LibraryItem& item) { return sum + item.bytes; });
    storeChanged(m_librarySize, sizeText(bytes), this, &SettingsModel::librarySizeChanged);
}

void SettingsModel::clearCache() {
    // Tested here as well, since the call can arrive while the cache is in use.
    if (!m_canClearCache)
        return;
    // A preview render works in the cache, so playback ends before the folders are emptied.
    m_app->playback()->stop();
    // On the main thread, as the queue is: no job can start and write into "Temporary" while
    // it is emptied.
    try {
        m_app->workspace().clearCache();
    } catch (const std::exception& error) {
        m_app->setError(errorText(error));
        // Leaves before the signal, so cacheCleared stands for a clearing that succeeded.
        return;
    }
    emit cacheCleared();
}
