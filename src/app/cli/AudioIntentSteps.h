#pragma once

#include "IntentFile.h"
#include "IntentJob.h"

#include <QCoroTask>
#include <QUrl>

#include <stop_token>

class BatchCoordinator;

// The steps both shortcut intents share, each throwing the error the intent ends with.
namespace AudioIntentSteps {

// Throws missingSource unless the file is given as a local file.
void requireFileLocation(const QUrl& file);
// Throws QueueBusyError (invalidSettings) while a job converts; jobs that only wait do not count.
void refuseWhileConverting(const BatchCoordinator& batch);
// Imports through an import service of the intent's own, never the editor's.
QCoro::Task<MediaSource> importFile(const BatchCoordinator& batch, QUrl file);
// Queues the one job, waits for it and describes its library file.
QCoro::Task<IntentFile> convert(BatchCoordinator& batch, IntentJob job, std::stop_token cancel);

} // namespace AudioIntentSteps
