/*
 * Holds the checks, the import and the conversion that an intent is made of. The checks are plain
 * functions that throw at once; the other two are coroutines that hand on their results: the
 * imported MediaSource goes into an IntentJob, and that job into convert.
 */
#include "AudioIntentSteps.h"

#include "AudioError.h"
#include "BatchCoordinator.h"
#include "ImportService.h"
#include "OutputFormat.h"
#include "QueueBusyError.h"

namespace AudioIntentSteps {

void requireFileLocation(const QUrl& file) {
    // An empty URL is not a local file either, so a request without a location ends here.
    if (!file.isLocalFile())
        throw AudioError(AudioError::Code::missingSource);
}

void refuseWhileConverting(const BatchCoordinator& batch) {
    if (!batch.activeID().isNull())
        throw QueueBusyError();
}

QCoro::Task<MediaSource> importFile(const BatchCoordinator& batch, QUrl file) {
    // Lives in this coroutine's frame, so it outlasts the import awaited below.
    ImportService importer(batch.workspace());
    // Named first: docs/coroutine-lambdas.md.
    QCoro::Task<MediaSource> import = importer.importFile(std::move(file));
    MediaSource source = co_await import;
    co_return source;
}

QCoro::Task<IntentFile> convert(BatchCoordinator& batch, IntentJob job, std::stop_token cancel) {
    const Workspace workspace = batch.workspace();
    QCoro::Task<LibraryItem> conversion =
        batch.convertOne(std::move(job.source), std::move(job.recipe), std::move(cancel));
    const LibraryItem item = co_await conversion;
    IntentFile file{workspace.outputURL(item), item.fileName, mimeType(item.format)};
    co_return file;
}

} // namespace AudioIntentSteps
