#pragma once

#include "IntentJob.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

class BatchCoordinator;

// Converts one file with the saved preset of exactly the given name.
struct ApplyAudioProfileIntent {
    QUrl file;
    QString profileName;

    // Every check and the import, in order; throws the first refusal. A preset that makes several
    // outputs is refused only after the import, whose copy then stays in the source folder.
    QCoro::Task<IntentJob> prepare(BatchCoordinator& batch) const;
};
