/*
 * Holds the user's unfinished edit and steers it from import to conversion. Each setter of the
 * edit hands its value to storeChanged and then queues a save of the whole draft, except while the
 * constructor is still restoring the stored one. Imports and inbox pick-ups are coroutines that
 * exclude one another through two flags, tested and raised with no suspension in between. Sources
 * they bring in join the edit and its selection, and convert() passes the selected ones to the
 * coordinator. Coordinator signals and a count of holds together decide whether the cache counts
 * as in use.
 */
#include "AppModel.h"

#include "AudioError.h"
#include "ErrorText.h"
#include "Localization.h"
#include "PickedMovie.h"
#include "PoolWork.h"
#include "QueueDocuments.h"
#include "ShareInbox.h"
#include "StoreChanged.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>

namespace {

const QString demoName = QStringLiteral("Brevanta Demo.wav");
constexpr qsizetype videoPickLimit = 100;

// The "defaultFormat" setting; MP3 when unset or naming no format.
OutputFormat defaultFormat(const UserDefaults& defaults) {
    return fromRawValue<OutputFormat>(defaults.value(QStringLiteral("defaultFormat")).toString())
        .value_or(OutputFormat::mp3);
}

// The "preserveMusicTags" setting when it holds a boolean; the INI file stores one as text.
bool preserveMusicTags(const UserDefaults& defaults) {
    const QVariant value = defaults.value(QStringLiteral("preserveMusicTags"));
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString();
    // Every text except exactly "false" counts as true, so an unset or empty setting keeps the
    // tags, and so would "0" or "False".
    return text != u"false";
}

// What ships with the program, a file or a folder as `isKind` asks: beside it in the build, or in
// its installed data folder.
QString shipped(const QString& name, bool (QFileInfo::*isKind)() const) {
    const QString programFolder = QCoreApplication::applicationDirPath();
    // The first match wins, so a copy beside the program hides an installed one. The result is
    // empty when neither candidate is of the kind asked for.
    for (const QString& candidate :
         {programFolder + QLatin1Char('/') + name,
          programFolder + QStringLiteral("/../share/brevanta/") + name}) {
        const QFileInfo info(candidate);
        if ((info.*isKind)())
            return info.canonicalFilePath();
    }
    return {};
}

// The preset being edited once the list has changed: none when it is no longer there, so that a
// later save adds a preset instead of updating nothing.
std::optional<QUuid> editingAfter(const std::optional<QUuid>& editing,
                                  const QList<SavedPreset>& presets) {
    if (!editing)
        return std::nullopt;
    const bool kept = std::any_of(presets.cbegin(), presets.cend(),
                                  [&](const SavedPreset& preset) { return preset.id == *editing; });
    return kept ? editing : std::nullopt;
}

} // namespace

AppModel::AppModel(Workspace workspace, Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)),
      m_batch(new BatchCoordinator(std::move(workspace), this)),
      m_playback(new PlaybackService(this)), m_inboxPickup(m_options.makeImporter) {
    // The lambda is mutable because `had` is its own record of the previous answer, carried from
    // one jobsChanged to the next. A queue going from 2 jobs to 3 therefore leaves hasJobs as it
    // was.
    connect(m_batch, &BatchCoordinator::jobsChanged, this, [this, had = hasJobs()]() mutable {
        storeChanged(had, hasJobs(), this, &AppModel::hasJobsChanged);
    });
    connect(&m_draftWriter, &DraftWriter::failed, this,
            [this] { setError(L(QStringLiteral("error.diskFull"))); });
    connect(m_batch, &BatchCoordinator::activeIDChanged, this, &AppModel::updateBusyWithCache);
    connect(m_batch, &BatchCoordinator::recoveringChanged, this, &AppModel::updateBusyWithCache);
    // The signals above report later changes only, so the state the coordinator already has is
    // read once here.
    updateBusyWithCache();
    // A deleted preset can no longer be saved into; the next save makes a new one.
    connect(m_batch, &BatchCoordinator::presetsChanged, this,
            [this] { setEditingPresetID(editingAfter(m_editingPresetID, m_batch->presets())); });
    restoreDraft();
}

AppModel::AppModel(Workspace workspace, QObject* parent)
    : AppModel(std::move(workspace), Options(), parent) {}

AppModel::~AppModel() {
    // This runs before any member is destroyed. A suspended receiveInbox() holds its own token and
    // sees the request even after the model has gone.
    m_inboxStop.request_stop();
}

CacheHold AppModel::holdCache() {
    ++m_cacheHolds;
    updateBusyWithCache();
    // The hold may outlive the model, hence the guarded pointer. With two overlapping holds the
    // count goes 2, 1, 0, and the flag can fall only at the last step, provided no job is active
    // and no recovery runs.
    return CacheHold([self = QPointer(this)] {
        if (!self)
            return;
        --self->m_cacheHolds;
        self->updateBusyWithCache();
    });
}

void AppModel::updateBusyWithCache() {
    storeChanged(m_busyWithCache,
                 m_cacheHolds > 0 || !m_batch->activeID().isNull() || m_batch->recovering(), this,
                 &AppModel::busyWithCacheChanged);
}

QString AppModel::shippedDemoFile() {
    return shipped(demoName, &QFileInfo::isFile);
}

QString AppModel::shippedNoticeFolder() {
    return shipped(QStringLiteral("notices"), &QFileInfo::isDir);
}

// Runs with m_loadingDraft still true, so the setters below announce their values without writing
// the draft back. A source whose file is gone is dropped together with its selection: from A, B
// and C with A and C selected, losing C's file leaves A and B with A selected.
void AppModel::restoreDraft() {
    const EditorDraft stored = QueueDocuments::readDraft(workspace());
    QList<MediaSource> kept;
    QSet<QUuid> keptIDs;
    for (const MediaSource& source : stored.sources) {
        bool present = false;
        try {
            present = QFileInfo(workspace().sourceURL(source)).isFile();
        } catch (const AudioError&) { // a stored name that leaves the folder names no file of ours
        }
        if (present) {
            kept.append(source);
            if (stored.selectedIDs.contains(source.id))
                keptIDs.insert(source.id);
        }
    }
    setSources(kept);
    setSelectedIDs(keptIDs);
    setRecipe(stored.recipe);
    setMerge(stored.merge);
    // The settings seed the recipe only while no draft file exists; once there is one, its own
    // recipe wins. As nothing is saved here, a restart without any edit reads the settings afresh.
    if (!QFileInfo::exists(workspace().root() + QLatin1Char('/') + QueueDocuments::draftName)) {
        const UserDefaults defaults;
        ConversionRecipe recipe = m_recipe;
        recipe.format = defaultFormat(defaults);
        recipe.preserveTags = preserveMusicTags(defaults);
        setRecipe(recipe);
    }
    // Must stay last: from here on every setter saves, and a flag left true would silently stop
    // all draft saves.
    m_loadingDraft = false;
}

EditorDraft AppModel::draft() const {
    return EditorDraft{m_sources, m_selectedIDs, m_recipe, m_merge};
}

void AppModel::saveDraft() {
    if (!m_loadingDraft)
        m_draftWriter.save(workspace(), draft());
}

void AppModel::finishDraftSaves() {
    m_draftWriter.finish();
}

void AppModel::setSources(const QList<MediaSource>& sources) {
    storeChanged(m_sources, sources, this, &AppModel::sourcesChanged);
    saveDraft();
}

void AppModel::appendSource(const MediaSource& source) {
    m_sources.append(source);
    emit sourcesChanged();
    saveDraft();
}

void AppModel::setSelectedIDs(const QSet<QUuid>& ids) {
    storeChanged(m_selectedIDs, ids, this, &AppModel::selectedIDsChanged);
    saveDraft();
}

// The signal is sent only for a new id, but the draft is saved either way.
void AppModel::insertSelectedID(const QUuid& id) {
    if (!m_selectedIDs.contains(id)) {
        m_selectedIDs.insert(id);
        emit selectedIDsChanged();
    }
    saveDraft();
}

void AppModel::setRecipe(const ConversionRecipe& recipe) {
    storeChanged(m_recipe, recipe, this, &AppModel::recipeChanged);
    saveDraft();
}

void AppModel::setMerge(bool merge) {
    storeChanged(m_merge, merge, this, &AppModel::mergeChanged);
    saveDraft();
}

QList<MediaSource> AppModel::selectedSources() const {
    QList<MediaSource> selected;
    // Walking the sources rather than the set gives the list order, and an id that matches no
    // source is ignored.
    for (const MediaSource& source : m_sources) {
        if (m_selectedIDs.contains(source.id))
            selected.append(source);
    }
    return selected;
}

bool AppModel::merging() const {
    return m_merge && selectedSources().size() >= 2;
}

void AppModel::convert() {
    try {
        m_batch->enqueue(selectedSources(), m_recipe, merging());
    } catch (const std::exception& error) {
        setError(errorText(error));
        return;
    }
    // Reached only once the coordinator has accepted the work, so a refusal leaves the player
    // running and the queue screen as it was.
    m_playback->stop();
    setShowQueue(true);
}

void AppModel::setError(const std::optional<QString>& error) {
    storeChanged(m_error, error, this, &AppModel::errorChanged);
}

void AppModel::setEditingPresetID(const std::optional<QUuid>& id) {
    storeChanged(m_editingPresetID, id, this, &AppModel::editingPresetIDChanged);
}

void AppModel::setShowEditor(bool show) {
    storeChanged(m_showEditor, show, this, &AppModel::showEditorChanged);
}

void AppModel::setShowQueue(bool show) {
    storeChanged(m_showQueue, show, this, &AppModel::showQueueChanged);
}

void AppModel::setTab(int tab) {
    storeChanged(m_tab, tab, this, &AppModel::tabChanged);
}

void AppModel::setImporting(bool importing) {
    storeChanged(m_importing, importing, this, &AppModel::importingChanged);
}

void AppModel::setImportFailures(const QStringList& failures) {
    storeChanged(m_importFailures, failures, this, &AppModel::importFailuresChanged);
}

QVariant AppModel::errorValue() const {
    return m_error ? QVariant(*m_error) : QVariant();
}

void AppModel::setErrorValue(const QVariant& value) {
    // Both undefined and null from QML clear the alert.
    setError(value.isNull() ? std::nullopt : std::optional<QString>(value.toString()));
}

QCoro::Task<> AppModel::importURLs(QList<QUrl> urls) {
    if (m_importing || m_receivingInbox) {
        setError(L(QStringLiteral("import.busy")));
        co_return;
    }
    setImporting(true);
    QList<NamedFile> files;
    for (const QUrl& url : urls)
        files.append({url, url.fileName()});
    QCoro::Task<> run = runImports(std::move(files));
    co_await run;
}

// Imports one file at a time, so sources join in the order given. A failure is kept and the loop
// goes on: with three files of which the second fails, two sources are added and the alert has one
// line. Each run starts with an empty failure list.
QCoro::Task<> AppModel::runImports(QList<NamedFile> files) {
    setImportFailures({});
    const FileImporter importFile = m_options.makeImporter(workspace(), {});
    for (const NamedFile& file : files) {
        std::optional<MediaSource> imported;
        std::exception_ptr failure;
        try {
            imported = co_await importFile(file.url);
        } catch (...) {
            failure = std::current_exception();
        }
        if (imported) {
            // The user's name for the file replaces the importer's, which matters for videos,
            // where the URL points to a temporary copy.
            imported->originalName = file.name;
            appendSource(*imported);
            insertSelectedID(imported->id);
        } else {
            setImportFailures(m_importFailures +
                              QStringList{file.name + QStringLiteral(": ") + errorText(failure)});
        }
    }
    setImporting(false);
    // Tests the whole edit, not this run, so the editor also opens when every file failed but
    // earlier sources remain.
    if (!m_sources.isEmpty())
        setShowEditor(true);
    if (!m_importFailures.isEmpty())
        setError(m_importFailures.join(QLatin1Char('\n')));
}

QCoro::Task<> AppModel::receiveInbox() {
    // Unlike importURLs(), a busy model is passed over here without an alert.
    if (m_importing || m_receivingInbox)
        co_return;
    const std::optional<QString> folder = ShareInbox::locate();
    if (!folder)
        co_return;
    m_receivingInbox = true;
    ShareInboxPickup::Edit edit;
    edit.holds = [this](const QString& token) {
        return std::any_of(m_sources.cbegin(), m_sources.cend(),
                           [&](const MediaSource& s) { return s.importToken == token; });
    };
    edit.adopt = [this](const MediaSource& source) { return adoptShared(source); };
    edit.report = [this](const QString& text) { setError(text); };
    // Taken before the wait because the model may be destroyed during it. The local token stays
    // valid in the coroutine's frame, so it can be asked afterwards without touching a member.
    const std::stop_token stop = m_inboxStop.get_token();
    QCoro::Task<> pickUp = m_inboxPickup.receive(*folder, workspace(), std::move(edit), stop);
    co_await pickUp;
    if (!stop.stop_requested()) // else the model is gone
        m_receivingInbox = false;
}

bool AppModel::adoptShared(const MediaSource& source) {
    // Works on a copy, so a failed save returns false with the edit unchanged.
    EditorDraft withSource = draft();
    withSource.sources.append(source);
    withSource.selectedIDs.insert(source.id);
    // Its answer decides whether the shared file may leave the inbox, so this save is made here
    // and now, after the ones before it.
    finishDraftSaves();
    try {
        workspace().save(withSource, QueueDocuments::draftName);
    } catch (...) {
        setError(errorText(std::current_exception()));
        return false;
    }
    // These setters queue further saves. The one from appendSource() does not yet have the source
    // selected; the later one from setSelectedIDs() does, and it lands last.
    appendSource(source);
    QSet<QUuid> selection = m_selectedIDs;
    selection.insert(source.id);
    setSelectedIDs(selection);
    setShowEditor(true);
    return true;
}

QCoro::Task<> AppModel::demo() {
    if (m_options.demoFile.isEmpty() || !QFileInfo(m_options.demoFile).isFile())
        co_return;
    const QList<QUrl> urls{QUrl::fromLocalFile(m_options.demoFile)};
    co_await importURLs(urls);
}

QCoro::Task<> AppModel::importVideos(QList<QUrl> videos) {
    for (const QUrl& video : videos.mid(0, videoPickLimit)) {
        // Checked anew for each video, since another import or a pick-up may have begun while this
        // coroutine waited. A refused video is skipped and the next one gets its own check.
        if (m_importing || m_receivingInbox) {
            setError(L(QStringLiteral("import.busy")));
            continue;
        }
        // Raised before the copy, so an import asked for while a large video copies is the one
        // refused, as it would be while the video's run imports.
        setImporting(true);
        // The function and the URL are captured by value, so the pool thread reads nothing from
        // the model.
        auto copy = [pickMovie = m_options.pickMovie, video] { return pickMovie(video); };
        QCoro::Task<PickedMovie> copying =
            runOnPool(*QThreadPool::globalInstance(), std::move(copy));
        std::optional<PickedMovie> movie;
        try {
            movie = co_await copying;
        } catch (...) {
            // runImports() normally lowers the flag, but it is not reached after a failed copy.
            // Without this line every later import would be refused as busy.
            setImporting(false);
            setError(errorText(std::current_exception()));
            continue;
        }
        // Calls runImports() directly because importURLs() would refuse the flag raised above. The
        // run lowers it at its end, and the next video raises it again.
        QCoro::Task<> run = runImports({{movie->url, video.fileName()}});
        co_await run;
        QFile::remove(movie->url.toLocalFile()); // a copy left behind is only a temporary file
    }
}
