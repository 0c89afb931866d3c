#pragma once

#include "IntentJob.h"

#include <QCoroTask>
#include <QUrl>

class BatchCoordinator;

// Converts one file with the built-in default recipe (MP3 at 192 kbit/s); the user's settings and
// the editor's recipe play no part.
struct ExtractAudioIntent {
    QUrl file;

    // Every check and the import, in order; throws the first refusal.
    QCoro::Task<IntentJob> prepare(BatchCoordinator& batch) const;
};
