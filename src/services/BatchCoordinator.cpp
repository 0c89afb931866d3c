/*
 * Holds the jobs, the library and the presets, and carries out the requests that change them.
 * Construction loads the documents straight into the members, and recovery follows from the event
 * loop. Requests then either change a list here and save it, or pass to the runner and to helpers
 * that work on this object. The setters store a value before observers hear of it, and saving the
 * queue is refused once recovery has failed.
 */
#include "BatchCoordinator.h"

#include "ErrorText.h"
#include "JobFanOut.h"
#include "LibraryEditor.h"
#include "Localization.h"
#include "MetadataService.h"
#include "OneOffConversion.h"
#include "PlatformError.h"
#include "PresetBook.h"
#include "QueueDocuments.h"
#include "QueueRecovery.h"
#include "SleepInhibitor.h"
#include "StoreChanged.h"

#include <QTimer>

#include <QCoroSignal>

#include <algorithm>

// The empty conversion makes the other constructor choose the coordinator's own pipeline.
BatchCoordinator::BatchCoordinator(Workspace workspace, QObject* parent)
    : BatchCoordinator(std::move(workspace), std::make_unique<SleepInhibitor>(), {}, parent) {}

BatchCoordinator::BatchCoordinator(Workspace workspace,
                                   std::unique_ptr<BackgroundTime> backgroundTime,
                                   Conversion conversion, QObject* parent)
    : QObject(parent), m_workspace(std::move(workspace)),
      m_pipeline(
          m_workspace,
          [workspace = m_workspace](const MediaSource& source, const ConversionRecipe& recipe) {
              // The resolver holds its own copy of the workspace and does not reach into the
              // coordinator.
              return MetadataService(workspace).resolveNow(source, recipe);
          }),
      m_runner(
          *this, std::move(backgroundTime),
          conversion
              ? std::move(conversion)
              : [this](ConversionJob job, ProgressCallback progress, std::stop_token stop) {
                    // m_runner is declared after m_pipeline, so it is built later and destroyed
                    // earlier than the pipeline this lambda uses.
                    return m_pipeline.convert(std::move(job), std::move(progress), std::move(stop));
                }) {
    try {
        m_workspace.prepare();
    } catch (const std::exception& error) {
        // A failure here does not end construction: the documents are still read, and an error in
        // reading the queue replaces this text.
        m_lastError = errorText(error);
    }
    QueueDocuments::Loaded loaded = QueueDocuments::read(m_workspace);
    if (loaded.snapshotError) {
        m_recoveryFailed = true;
        m_lastError = *loaded.snapshotError;
    }
    // Assigned without the setters, so loading the documents emits no signals.
    m_jobs = std::move(loaded.jobs);
    m_library = std::move(loaded.library);
    m_presets = std::move(loaded.presets);

    // Started from the event loop, so that the caller has finished setting up first.
    QTimer::singleShot(0, this, [this, mayRun = !m_recoveryFailed] {
        // mayRun keeps the outcome of the read above, even if the flag changes before the timer
        // fires. With the coordinator as context, the call is dropped if it is destroyed first.
        QueueRecovery::run(this, m_workspace, mayRun);
    });
}

BatchCoordinator::~BatchCoordinator() = default;

void BatchCoordinator::setPaused(bool paused) {
    storeChanged(m_paused, paused, this, &BatchCoordinator::pausedChanged);
}

QCoro::Task<> BatchCoordinator::awaitRecovery() {
    // The flag starts out true, so a caller arriving before the timer fires waits as well. It is
    // tested first because a signal already sent would be missed.
    if (m_recovering)
        co_await qCoro(this, &BatchCoordinator::recoveringChanged);
}

void BatchCoordinator::run() {
    m_runner.run();
}

void BatchCoordinator::cancel(const QUuid& id) {
    m_runner.cancel(id);
}

void BatchCoordinator::retry(const QUuid& id) {
    m_runner.retry(id);
}

void BatchCoordinator::enqueue(const QList<MediaSource>& sources, const ConversionRecipe& recipe,
                               bool merge) {
    const QList<ConversionJob> added = JobFanOut::jobs(sources, recipe, merge);
    // Kept for the way back: with 3 jobs queued and 2 added, a failed save makes observers see 5
    // and then 3 again. The rethrow also skips run().
    const QList<ConversionJob> kept = m_jobs;
    setJobs(kept + added);
    try {
        saveSnapshot();
    } catch (...) {
        setJobs(kept);
        throw;
    }
    run();
}

QCoro::Task<LibraryItem> BatchCoordinator::convertOne(MediaSource source, ConversionRecipe recipe,
                                                      std::stop_token cancel) {
    return OneOffConversion::run(this, std::move(source), std::move(recipe), std::move(cancel));
}

void BatchCoordinator::deleteItem(const LibraryItem& item) {
    LibraryEditor::deleteItem(*this, item);
}

QCoro::Task<> BatchCoordinator::rename(LibraryItem item, QString title) {
    return LibraryEditor::rename(this, std::move(item), std::move(title));
}

void BatchCoordinator::markExported(const LibraryItem& item) {
    LibraryEditor::markExported(*this, item);
}

void BatchCoordinator::savePreset(const QString& name, const ConversionRecipe& recipe) {
    PresetBook::save(*this, name, recipe);
}

void BatchCoordinator::renamePreset(const QUuid& id, const QString& name) {
    PresetBook::rename(*this, id, name);
}

void BatchCoordinator::favoritePreset(const QUuid& id) {
    PresetBook::toggleFavorite(*this, id);
}

void BatchCoordinator::updatePreset(const QUuid& id, const ConversionRecipe& recipe) {
    PresetBook::update(*this, id, recipe);
}

void BatchCoordinator::removePreset(const QUuid& id) {
    PresetBook::remove(*this, id);
}

void BatchCoordinator::saveSnapshot() {
    // Checked before writing, since saving the lists in memory would overwrite the document that
    // could not be read.
    requireRecovered();
    QueueDocuments::saveSnapshot(m_workspace, m_jobs, m_library);
}

void BatchCoordinator::requireRecovered() const {
    // A queue that could not be read stays untouched on disk until the next start.
    if (m_recoveryFailed)
        throw PlatformError(
            QStringLiteral("The file couldn't be opened because it isn't in the correct format."));
}

void BatchCoordinator::persist() {
    // One try covers both documents, so when the queue cannot be saved, the presets are not
    // written either.
    try {
        saveSnapshot();
        QueueDocuments::savePresets(m_workspace, m_presets);
    } catch (const std::exception&) {
        setLastError(L(QStringLiteral("error.diskFull")));
    }
}

void BatchCoordinator::setJobs(QList<ConversionJob> jobs) {
    m_jobs = std::move(jobs);
    emit jobsChanged();
}

void BatchCoordinator::setLibrary(QList<LibraryItem> library) {
    m_library = std::move(library);
    emit libraryChanged();
}

void BatchCoordinator::setPresets(QList<SavedPreset> presets) {
    m_presets = std::move(presets);
    emit presetsChanged();
}

void BatchCoordinator::setProgress(double progress) {
    storeChanged(m_progress, progress, this, &BatchCoordinator::progressChanged);
}

void BatchCoordinator::setActiveID(const QUuid& id) {
    storeChanged(m_activeID, id, this, &BatchCoordinator::activeIDChanged);
}

void BatchCoordinator::setLastError(const QString& text) {
    storeChanged(m_lastError, text, this, &BatchCoordinator::lastErrorChanged);
}

void BatchCoordinator::setRecovering(bool recovering) {
    storeChanged(m_recovering, recovering, this, &BatchCoordinator::recoveringChanged);
}

void BatchCoordinator::setRecoveryFailed(bool failed) {
    storeChanged(m_recoveryFailed, failed, this, &BatchCoordinator::recoveryFailedChanged);
}

// Edits a copy and puts it in place through setJobs(), so observers hear of the change, and a
// change that throws leaves the queue as it was.
bool BatchCoordinator::changeJob(const QUuid& id,
                                 const std::function<void(ConversionJob&)>& change) {
    const auto found = std::find_if(m_jobs.cbegin(), m_jobs.cend(),
                                    [&](const ConversionJob& job) { return job.id == id; });
    if (found == m_jobs.cend())
        return false;
    QList<ConversionJob> jobs = m_jobs;
    // The position found in m_jobs holds in the copy too, as the order is the same; the third job
    // gives 2. Writing through this index detaches the copy, so m_jobs keeps its old data until
    // setJobs().
    change(jobs[found - m_jobs.cbegin()]);
    setJobs(std::move(jobs));
    return true;
}
