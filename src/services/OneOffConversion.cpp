#include "OneOffConversion.h"

#include "AudioError.h"
#include "BatchCoordinator.h"
#include "CancellationError.h"

#include <QCoroTimer>

#include <algorithm>

QCoro::Task<LibraryItem> OneOffConversion::run(QPointer<BatchCoordinator> coordinator,
                                               MediaSource source, ConversionRecipe recipe,
                                               std::stop_token cancel) {
    ConversionJob job;
    job.sources = {std::move(source)};
    job.recipe = std::move(recipe);
    co_await coordinator->awaitRecovery();
    if (!coordinator)
        throw CancellationError();
    // A failed save leaves the job queued in memory, but nothing is run for it.
    coordinator->setJobs(coordinator->jobs() << job);
    coordinator->saveSnapshot();
    coordinator->run();

    std::exception_ptr failure;
    try {
        for (;;) {
            throwIfCancelled(cancel);
            if (const std::optional<LibraryItem> item = outcome(*coordinator, job.id))
                co_return *item;
            co_await QCoro::sleepFor(pollInterval);
            if (!coordinator)
                throw CancellationError();
        }
    } catch (const AudioError&) {
        // Only the job's own end throws one here: it keeps the state and code the runner booked.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // A wait ended early also ends the job, so no output arrives that nobody awaits.
    if (coordinator)
        coordinator->cancel(job.id);
    std::rethrow_exception(failure);
}

std::optional<LibraryItem> OneOffConversion::outcome(const BatchCoordinator& coordinator,
                                                     const QUuid& id) {
    const QList<LibraryItem> library = coordinator.library();
    const auto item = std::find_if(library.cbegin(), library.cend(),
                                   [&](const LibraryItem& known) { return known.id == id; });
    if (item != library.cend())
        return *item;
    const QList<ConversionJob> jobs = coordinator.jobs();
    const auto job = std::find_if(jobs.cbegin(), jobs.cend(),
                                  [&](const ConversionJob& known) { return known.id == id; });
    if (job == jobs.cend() ||
        (job->state != JobState::failed && job->state != JobState::cancelled &&
         job->state != JobState::interrupted))
        return std::nullopt;
    const QString code = job->errorCode.value_or(rawValue(AudioError::Code::encode));
    throw AudioError(fromRawValue<AudioError::Code>(code).value_or(AudioError::Code::encode));
}
