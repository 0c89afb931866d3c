#pragma once

#include "LibraryItem.h"
#include "Workspace.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QUuid>

class BatchCoordinator;

// The coordinator's changes to finished outputs: deleting, renaming through the journal, and
// marking an output as saved out.
class LibraryEditor {
public:
    static void deleteItem(BatchCoordinator& coordinator, const LibraryItem& item);
    // Holds the coordinator weakly across the hashing; when it is gone by then, the journal
    // record stays for the next start to replay.
    static QCoro::Task<> rename(QPointer<BatchCoordinator> coordinator, LibraryItem item,
                                QString title);
    static void markExported(BatchCoordinator& coordinator, const LibraryItem& item);

    // The waveform caches drawn for the id ("wave-v2-", its text, "-", a track, ".json"), so that
    // a later output with the same id never shows a stale waveform. A cache that cannot be
    // removed is left; it is only a cache.
    static void removeWaveforms(const Workspace& workspace, const QUuid& id);
};
