#pragma once

#include "BatchCoordinator.h"
#include "CacheHold.h"
#include "ConversionRecipe.h"
#include "DraftWriter.h"
#include "EditorDraft.h"
#include "EngineSingleton.h"
#include "FileImporter.h"
#include "MediaSource.h"
#include "PickedMovie.h"
#include "PlaybackService.h"
#include "ShareInboxPickup.h"
#include "Workspace.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <optional>
#include <stop_token>

// The one object every screen binds to: the user's unfinished edit, written through to
// "draft.json" on every change and restored at start, the flags the screens share, and the ways
// media comes in.
class AppModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Whether any source is imported, selected or not; the editor lists them.
    Q_PROPERTY(bool hasSources READ hasSources NOTIFY sourcesChanged)
    Q_PROPERTY(bool importing READ importing NOTIFY importingChanged)
    // The alert's text; undefined while no alert shows (an empty text still shows one).
    Q_PROPERTY(QVariant error READ errorValue WRITE setErrorValue NOTIFY errorChanged)
    Q_PROPERTY(bool showEditor READ showEditor WRITE setShowEditor NOTIFY showEditorChanged)
    Q_PROPERTY(bool showQueue READ showQueue WRITE setShowQueue NOTIFY showQueueChanged)
    Q_PROPERTY(bool merge READ merge WRITE setMerge NOTIFY mergeChanged)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(BatchCoordinator* batch READ batch CONSTANT)
    Q_PROPERTY(PlaybackService* playback READ playback CONSTANT)
    // Whether the coordinator holds any job, whatever its state.
    Q_PROPERTY(bool hasJobs READ hasJobs NOTIFY hasJobsChanged)
    // The cache folders are in use: a job converts, the start-up recovery runs, or a ZIP export
    // or a preview render holds them. Clearing the cache is refused while it is true.
    Q_PROPERTY(bool busyWithCache READ busyWithCache NOTIFY busyWithCacheChanged)

public:
    struct Options {
        ImporterFactory makeImporter = importServiceFor;
        // Copies a picked video aside; called off the main thread.
        std::function<PickedMovie(const QUrl&)> pickMovie = PickedMovie::transferRepresentation;
        // The demo file that ships with the program; empty when it is missing.
        QString demoFile = shippedDemoFile();
        // The folder of the licence notices that ship with the program; empty when it is missing.
        QString noticeFolder = shippedNoticeFolder();
    };

    // Starts the coordinator on the workspace, makes the player and restores the draft; writes
    // nothing.
    explicit AppModel(Workspace workspace, Options options, QObject* parent = nullptr);
    explicit AppModel(Workspace workspace, QObject* parent = nullptr);
    ~AppModel() override;

    // "Brevanta Demo.wav" beside the program, or in its installed data folder.
    static QString shippedDemoFile();
    // "notices" found the same way.
    static QString shippedNoticeFolder();
    static AppModel* create(QQmlEngine* engine, QJSEngine*) {
        return engineSingleton<AppModel>(engine);
    }

    BatchCoordinator* batch() const { return m_batch; }
    PlaybackService* playback() const { return m_playback; }
    const Workspace& workspace() const { return m_batch->workspace(); }
    QString noticeFolder() const { return m_options.noticeFolder; }
    bool hasJobs() const { return !m_batch->jobs().isEmpty(); }
    bool busyWithCache() const { return m_busyWithCache; }
    // Marks the cache in use until the hold ends; holds may overlap.
    CacheHold holdCache();

    // The four fields of the draft: every assignment and every change through them saves it.
    const QList<MediaSource>& sources() const { return m_sources; }
    bool hasSources() const { return !m_sources.isEmpty(); }
    void setSources(const QList<MediaSource>& sources);
    void appendSource(const MediaSource& source);
    const QSet<QUuid>& selectedIDs() const { return m_selectedIDs; }
    void setSelectedIDs(const QSet<QUuid>& ids);
    void insertSelectedID(const QUuid& id);
    const ConversionRecipe& recipe() const { return m_recipe; }
    void setRecipe(const ConversionRecipe& recipe);
    bool merge() const { return m_merge; }
    void setMerge(bool merge);
    // The saves run off the main thread, one after another in the order of the changes; this
    // returns once every save asked for so far is on the disk and any failure among them shows.
    void finishDraftSaves();

    // The members of `sources` that are selected, in the order of `sources`.
    QList<MediaSource> selectedSources() const;
    // Whether the selected sources are merged: the merge flag acts only while two sources or
    // more are selected, and is kept for when they are again.
    bool merging() const;
    // Queues the selected sources with the recipe and opens the queue; a refusal becomes the
    // alert's text and changes nothing else.
    Q_INVOKABLE void convert();

    bool importing() const { return m_importing; }
    bool receivingInbox() const { return m_receivingInbox; }
    QStringList importFailures() const { return m_importFailures; }
    std::optional<QString> error() const { return m_error; }
    void setError(const std::optional<QString>& error);
    std::optional<QUuid> editingPresetID() const { return m_editingPresetID; }
    void setEditingPresetID(const std::optional<QUuid>& id);
    bool showEditor() const { return m_showEditor; }
    void setShowEditor(bool show);
    bool showQueue() const { return m_showQueue; }
    void setShowQueue(bool show);
    int tab() const { return m_tab; }
    void setTab(int tab);

    // The ways media comes in. C++ awaits each as a QCoro::Task; QML calls the same function and
    // gets a QCoro::QmlTask to chain on, because QCoro cannot await a QmlTask in C++. moc is shown
    // that signature alone, and its call converts the task.
#ifdef Q_MOC_RUN
    Q_INVOKABLE QCoro::QmlTask importURLs(QList<QUrl> urls);
    Q_INVOKABLE QCoro::QmlTask receiveInbox();
    Q_INVOKABLE QCoro::QmlTask demo();
    Q_INVOKABLE QCoro::QmlTask importVideos(QList<QUrl> videos);
#else
    // One import run over the files, in order; refused with "import.busy" while an import or a
    // pick-up runs. Never throws: failures become one line each of the alert.
    QCoro::Task<> importURLs(QList<QUrl> urls);
    // One pick-up of the share inbox; skipped while an import or a pick-up runs.
    QCoro::Task<> receiveInbox();
    // Imports the demo file; nothing when it is missing.
    QCoro::Task<> demo();
    // Picked videos, each copied aside off the main thread and imported in a run of its own, in
    // order, under the name of the picked file; the copy is deleted after its run. A video is
    // refused as busy before its copy starts, and its run holds the busy flag from then on. At
    // most the first 100 are taken.
    QCoro::Task<> importVideos(QList<QUrl> videos);
#endif

signals:
    void sourcesChanged();
    void selectedIDsChanged();
    void recipeChanged();
    void importingChanged();
    void importFailuresChanged();
    void errorChanged();
    void editingPresetIDChanged();
    void showEditorChanged();
    void showQueueChanged();
    void mergeChanged();
    void tabChanged();
    void hasJobsChanged();
    void busyWithCacheChanged();

private:
    // A file to import and the name the user knows it by.
    struct NamedFile {
        QUrl url;
        QString name;
    };

    // The import run after its busy check: `importing` is already raised.
    QCoro::Task<> runImports(QList<NamedFile> files);
    void restoreDraft();
    void saveDraft();
    EditorDraft draft() const;
    // The new source of a pick-up, saved with the draft before it joins the edit.
    bool adoptShared(const MediaSource& source);

    QVariant errorValue() const;
    void setErrorValue(const QVariant& value);
    void setImporting(bool importing);
    void setImportFailures(const QStringList& failures);
    void updateBusyWithCache();

    Options m_options;
    BatchCoordinator* m_batch;
    PlaybackService* m_playback;

    QList<MediaSource> m_sources;
    QSet<QUuid> m_selectedIDs;
    ConversionRecipe m_recipe;
    bool m_importing = false;
    bool m_receivingInbox = false;
    QStringList m_importFailures;
    std::optional<QString> m_error;
    std::optional<QUuid> m_editingPresetID;
    bool m_showEditor = false;
    bool m_showQueue = false;
    bool m_merge = false;
    int m_tab = 0;
    int m_cacheHolds = 0;
    bool m_busyWithCache = true; // until the recovery has ended
    bool m_loadingDraft = true;
    ShareInboxPickup m_inboxPickup;
    // Requested as the model goes: a pick-up under way ends instead of resuming into it.
    std::stop_source m_inboxStop;
    // Last, so that it is the first to go and the model ends only once its saves have landed.
    DraftWriter m_draftWriter;
};
