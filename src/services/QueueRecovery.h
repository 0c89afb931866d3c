#pragma once

#include "ConversionJob.h"
#include "EditorDraft.h"
#include "LibraryItem.h"
#include "SavedPreset.h"
#include "Workspace.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

class BatchCoordinator;

// The repair at every start: completes the promotions a crash interrupted, books their items,
// saves the queue, forgets the records, then sweeps old source files nothing names any more.
class QueueRecovery {
public:
    // Runs on the main thread; the file work runs on the global pool. Holds the coordinator
    // weakly: when it is gone, the recovery ends without effect.
    static QCoro::Task<> run(QPointer<BatchCoordinator> coordinator, Workspace workspace,
                             bool mayRun);

    // Each restored item replaces the library item with its id in place, or goes to the front;
    // the job with the item's id becomes ready with the item as its output.
    static void book(const QList<LibraryItem>& restored, QList<ConversionJob>& jobs,
                     QList<LibraryItem>& library);
    // The source files still needed: those of jobs that may run again and of the draft, and
    // every cover file of the draft, the jobs and the presets.
    static QSet<QString> protectedSources(const QList<ConversionJob>& jobs,
                                          const EditorDraft& draft,
                                          const QList<SavedPreset>& presets);
};
