#pragma once

#include "AudioPipeline.h"
#include "BackgroundTime.h"
#include "ConversionJob.h"
#include "ConversionRecipe.h"
#include "LibraryItem.h"
#include "MediaSource.h"
#include "PipelineProgress.h"
#include "QueueRunner.h"
#include "SavedPreset.h"
#include "Workspace.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <stop_token>

// The one long-lived owner of the queue of jobs, the library of finished outputs and the
// presets. It keeps them as lists the screens observe, writes every change through to the
// workspace at once, repairs them at start through the output journal, and converts the queued
// jobs one at a time. Lives on the main thread; every member is called there.
class BatchCoordinator : public QObject {
    Q_OBJECT
    // The three lists announce every assignment; the other properties only a real change.
    Q_PROPERTY(QList<ConversionJob> jobs READ jobs NOTIFY jobsChanged)
    Q_PROPERTY(QList<LibraryItem> library READ library NOTIFY libraryChanged)
    Q_PROPERTY(QList<SavedPreset> presets READ presets NOTIFY presetsChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    // Null while no job converts.
    Q_PROPERTY(QUuid activeID READ activeID NOTIFY activeIDChanged)
    Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY pausedChanged)
    // Null until a start-up, recovery or save failure.
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(bool recovering READ recovering NOTIFY recoveringChanged)
    Q_PROPERTY(bool recoveryFailed READ recoveryFailed NOTIFY recoveryFailedChanged)

public:
    // Runs one job to its library item; the coordinator's own pipeline unless a test gives one.
    using Conversion = QueueRunner::Conversion;

    // Prepares the folders and reads the documents; never fails and writes nothing. Failures go
    // to lastError (and recoveryFailed when the queue cannot be read). The recovery starts once
    // the caller has returned to the event loop.
    explicit BatchCoordinator(Workspace workspace = Workspace::live(), QObject* parent = nullptr);
    // The same over another background-time facility and, when given, another conversion.
    BatchCoordinator(Workspace workspace, std::unique_ptr<BackgroundTime> backgroundTime,
                     Conversion conversion, QObject* parent = nullptr);
    ~BatchCoordinator() override;

    QList<ConversionJob> jobs() const { return m_jobs; }
    QList<LibraryItem> library() const { return m_library; }
    QList<SavedPreset> presets() const { return m_presets; }
    double progress() const { return m_progress; }
    QUuid activeID() const { return m_activeID; }
    bool paused() const { return m_paused; }
    // True lets the running job finish and stops the queue before the next one.
    void setPaused(bool paused);
    QString lastError() const { return m_lastError; }
    bool recovering() const { return m_recovering; }
    bool recoveryFailed() const { return m_recoveryFailed; }
    const Workspace& workspace() const { return m_workspace; }

    // Ends when the start-up recovery has ended, at once when it already has. Never throws.
    QCoro::Task<> awaitRecovery();

    // Clears paused and starts working through the queued jobs unless that already runs.
    Q_INVOKABLE void run();
    // Cancels the conversion of the running job, or marks any other job cancelled.
    Q_INVOKABLE void cancel(const QUuid& id);
    // Queues a job that is not running again and runs the queue.
    Q_INVOKABLE void retry(const QUuid& id);

    // Fans the request out into one job per output file (JobFanOut), appends them, saves the
    // queue and runs it. Throws the fan-out's AudioError or the save's error; the queue is then
    // as it was. Does not wait for the start-up recovery.
    void enqueue(const QList<MediaSource>& sources, const ConversionRecipe& recipe, bool merge);
    // Queues one job of the source with the recipe as it is (nothing is fanned out), runs the
    // queue and waits for the job's library item. Throws the save's error (the job then stays
    // queued in memory), the AudioError the job ended with (encode when it names none), or
    // CancellationError once `cancel` is requested or the coordinator goes; only that last one
    // cancels the job, which otherwise keeps the state it ended in.
    QCoro::Task<LibraryItem> convertOne(MediaSource source, ConversionRecipe recipe,
                                        std::stop_token cancel = {});

    // Removes the item's file, its waveform caches and the item, saves the queue and forgets the
    // item's journal record. Throws the refusal after a failed recovery or when the file cannot
    // be removed (nothing has changed then), or the save's or the journal's error (the item and
    // its file are gone already).
    void deleteItem(const LibraryItem& item);
    // Gives the item the safe form of the title, and its file the matching name, through the
    // journal; the file is hashed off the main thread. Nothing happens for an item no longer in
    // the library or a name that stays the same. Throws the refusal after a failed recovery or
    // the journal's error (nothing changed then), or the save's or acknowledgement's (the
    // renamed item stays, the record is replayed at the next start).
    QCoro::Task<> rename(LibraryItem item, QString title);
    // Notes that the item's file has been saved out by the user.
    Q_INVOKABLE void markExported(const LibraryItem& item);

    // Appends a preset of the recipe without its per-source adjustments and writes the presets
    // only, so that it works also after a failed recovery. Throws the save's error; the preset
    // stays in memory.
    void savePreset(const QString& name, const ConversionRecipe& recipe);
    Q_INVOKABLE void renamePreset(const QUuid& id, const QString& name);
    // Toggles the favourite flag.
    Q_INVOKABLE void favoritePreset(const QUuid& id);
    // Replaces the recipe, without its per-source adjustments; the name and flag stay.
    Q_INVOKABLE void updatePreset(const QUuid& id, const ConversionRecipe& recipe);
    Q_INVOKABLE void removePreset(const QUuid& id);

signals:
    void jobsChanged();
    void libraryChanged();
    void presetsChanged();
    void progressChanged();
    void activeIDChanged();
    void pausedChanged();
    void lastErrorChanged();
    void recoveringChanged();
    void recoveryFailedChanged();

private:
    friend class LibraryEditor;
    friend class OneOffConversion;
    friend class PresetBook;
    friend class QueueRecovery;
    friend class QueueRunner;

    // Writes jobs and library as the queue document; refuses after a failed recovery.
    void saveSnapshot();
    // Throws the refusal of saveSnapshot() after a failed recovery, before anything is touched.
    void requireRecovered() const;
    // The queue document, then the presets; a failure only leaves "error.diskFull" in lastError.
    void persist();

    void setJobs(QList<ConversionJob> jobs);
    void setLibrary(QList<LibraryItem> library);
    void setPresets(QList<SavedPreset> presets);
    void setProgress(double progress);
    void setActiveID(const QUuid& id);
    void setLastError(const QString& text);
    void setRecovering(bool recovering);
    void setRecoveryFailed(bool failed);
    // Applies the change to the first job with the id; false when there is none.
    bool changeJob(const QUuid& id, const std::function<void(ConversionJob&)>& change);

    QList<ConversionJob> m_jobs;
    QList<LibraryItem> m_library;
    QList<SavedPreset> m_presets;
    double m_progress = 0;
    QUuid m_activeID;
    bool m_paused = false;
    QString m_lastError;
    const Workspace m_workspace;
    AudioPipeline m_pipeline;
    bool m_recovering = true;
    bool m_recoveryFailed = false;
    QueueRunner m_runner;
};
