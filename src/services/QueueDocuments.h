#pragma once

#include "ConversionJob.h"
#include "EditorDraft.h"
#include "LibraryItem.h"
#include "SavedPreset.h"
#include "Workspace.h"

#include <QList>
#include <QString>

// The coordinator's documents in the workspace root: the queue with the library, the presets,
// the lists of older versions (read, never written) and the editor's draft (read only).
namespace QueueDocuments {

inline const QString snapshotName = QStringLiteral("queue-library.json");
inline const QString presetsName = QStringLiteral("presets.json");
inline const QString legacyJobsName = QStringLiteral("jobs.json");
inline const QString legacyLibraryName = QStringLiteral("library.json");
inline const QString draftName = QStringLiteral("draft.json");

// What a start reads. A snapshot that exists but cannot be read leaves the older lists in
// place and its error in `snapshotError`.
struct Loaded {
    QList<ConversionJob> jobs;
    QList<LibraryItem> library;
    QList<SavedPreset> presets;
    std::optional<QString> snapshotError;
};

// Never throws. Jobs left in a stage of conversion come back interrupted (in memory only).
Loaded read(const Workspace& workspace);

void saveSnapshot(const Workspace& workspace, const QList<ConversionJob>& jobs,
                  const QList<LibraryItem>& library);
void savePresets(const Workspace& workspace, const QList<SavedPreset>& presets);
// The draft as the editor left it, or the empty draft when there is none or it cannot be read.
EditorDraft readDraft(const Workspace& workspace);

} // namespace QueueDocuments
