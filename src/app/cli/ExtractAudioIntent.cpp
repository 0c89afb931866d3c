/*
 * Prepares a job from one file: location and queue are checked before the import, and the recipe
 * stays as IntentJob creates it.
 */
#include "ExtractAudioIntent.h"

#include "AudioIntentSteps.h"

QCoro::Task<IntentJob> ExtractAudioIntent::prepare(BatchCoordinator& batch) const {
    AudioIntentSteps::requireFileLocation(file);
    AudioIntentSteps::refuseWhileConverting(batch);
    IntentJob job;
    QCoro::Task<MediaSource> import = AudioIntentSteps::importFile(batch, file);
    job.source = co_await import;
    co_return job;
}
