/*
 * Brings the queue back in order at a start, in two steps that do their file work on the thread
 * pool. First, finished outputs whose promotion was cut short are booked into library and queue,
 * saved and acknowledged. Then expired sources are swept, except those that protectedSources
 * names. The coordinator may vanish during either wait, so it is checked again after both.
 */
#include "QueueRecovery.h"

#include "BatchCoordinator.h"
#include "ErrorText.h"
#include "PoolWork.h"
#include "QueueDocuments.h"

#include <QThreadPool>

#include <algorithm>

// The parameters are taken by value because the coroutine outlives the call at its first wait,
// when references could dangle.
QCoro::Task<> QueueRecovery::run(QPointer<BatchCoordinator> coordinator, Workspace workspace,
                                 bool mayRun) {
    if (!coordinator)
        co_return;
    if (!mayRun) {
        coordinator->setRecovering(false);
        co_return;
    }
    std::optional<QString> failure;
    try {
        auto recovering = runOnPool(*QThreadPool::globalInstance(),
                                    [workspace] { return workspace.recoverPromotions(); });
        const QList<LibraryItem> restored = co_await recovering;
        if (!coordinator)
            co_return;
        // Read after the wait, so changes made to the lists meanwhile are kept.
        QList<ConversionJob> jobs = coordinator->jobs();
        QList<LibraryItem> library = coordinator->library();
        book(restored, jobs, library);
        if (!restored.isEmpty()) {
            coordinator->setLibrary(std::move(library));
            coordinator->setJobs(std::move(jobs));
        }
        // Saved before the acknowledgements: a save that throws skips the loop, and the promotions
        // stay open for another recovery.
        coordinator->saveSnapshot();
        for (const LibraryItem& item : restored)
            workspace.acknowledgePromotion(item.id);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // Needed here too, since the awaited work may have thrown after the coordinator was gone.
    if (!coordinator)
        co_return;
    // No sweep after a failed recovery, as the lists that decide which sources are still needed
    // may be incomplete.
    if (failure) {
        coordinator->setLastError(*failure);
        coordinator->setRecoveryFailed(true);
        coordinator->setRecovering(false);
        co_return;
    }

    // Gathered here, before the pool work starts, and captured by copy, so the sweep does not
    // touch the coordinator from another thread.
    const QSet<QString> keep = protectedSources(
        coordinator->jobs(), QueueDocuments::readDraft(workspace), coordinator->presets());
    try {
        auto sweeping = runOnPool(*QThreadPool::globalInstance(),
                                  [workspace, keep] { workspace.cleanExpiredSources(keep); });
        co_await sweeping;
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!coordinator)
        co_return;
    // A failed sweep is reported but does not count as a failed recovery, since the outputs are
    // already booked.
    if (failure)
        coordinator->setLastError(*failure);
    coordinator->setRecovering(false);
}

// Booking the same item twice changes nothing more: a known id is replaced in place and a new one
// goes to the front. Three library items with one known and one new restored give four.
void QueueRecovery::book(const QList<LibraryItem>& restored, QList<ConversionJob>& jobs,
                         QList<LibraryItem>& library) {
    for (const LibraryItem& item : restored) {
        const auto known =
            std::find_if(library.begin(), library.end(),
                         [&](const LibraryItem& other) { return other.id == item.id; });
        if (known != library.end())
            *known = item;
        else
            library.prepend(item);
        // An output carries the id of its job, which is how the job is found. A job that has left
        // the queue is passed over, and its output still enters the library.
        const auto job = std::find_if(jobs.begin(), jobs.end(), [&](const ConversionJob& other) {
            return other.id == item.id;
        });
        if (job != jobs.end()) {
            job->state = JobState::ready;
            job->outputID = item.id;
        }
    }
}

// Source paths and cover names share one set. Ready and cancelled jobs give up their sources but
// keep their covers, while the draft's sources are kept without condition.
QSet<QString> QueueRecovery::protectedSources(const QList<ConversionJob>& jobs,
                                              const EditorDraft& draft,
                                              const QList<SavedPreset>& presets) {
    QSet<QString> names;
    const auto addCover = [&](const ConversionRecipe& recipe) {
        if (recipe.coverFile)
            names.insert(*recipe.coverFile);
    };
    for (const ConversionJob& job : jobs) {
        if (job.state != JobState::ready && job.state != JobState::cancelled) {
            for (const MediaSource& source : job.sources)
                names.insert(source.relativePath);
        }
        addCover(job.recipe);
    }
    for (const MediaSource& source : draft.sources)
        names.insert(source.relativePath);
    addCover(draft.recipe);
    for (const SavedPreset& preset : presets)
        addCover(preset.recipe);
    return names;
}
