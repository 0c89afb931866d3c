/*
 * Loads the queue, library, presets and draft from the workspace's documents and writes back the
 * snapshot and the presets. read() prefers the snapshot, falls back to the older lists and then
 * corrects the states of jobs that were under way.
 */
#include "QueueDocuments.h"

#include "ErrorText.h"
#include "QueueSnapshot.h"

namespace QueueDocuments {

Loaded read(const Workspace& workspace) {
    Loaded loaded;
    auto legacyJobs = workspace.load(legacyJobsName, QList<ConversionJob>());
    auto legacyLibrary = workspace.load(legacyLibraryName, QList<LibraryItem>());
    std::optional<QueueSnapshot> snapshot;
    try {
        // A missing snapshot gives no value and an unreadable one throws. Both lead to the older
        // lists, but only the second records an error.
        snapshot = workspace.readStored<QueueSnapshot>(snapshotName);
    } catch (const std::exception& error) {
        loaded.snapshotError = errorText(error);
    }
    // Jobs and library come from the same source, so the two lists are not mixed across formats.
    if (snapshot) {
        loaded.jobs = std::move(snapshot->jobs);
        loaded.library = std::move(snapshot->library);
    } else {
        loaded.jobs = std::move(legacyJobs);
        loaded.library = std::move(legacyLibrary);
    }
    loaded.presets = workspace.load(presetsName, QList<SavedPreset>());
    // Nothing converts yet at a start, so a job still in one of these stages would look busy for
    // ever.
    for (ConversionJob& job : loaded.jobs) {
        if (job.state == JobState::analyzing || job.state == JobState::converting ||
            job.state == JobState::validating)
            job.state = JobState::interrupted;
    }
    return loaded;
}

void saveSnapshot(const Workspace& workspace, const QList<ConversionJob>& jobs,
                  const QList<LibraryItem>& library) {
    workspace.save(QueueSnapshot{jobs, library}, snapshotName);
}

void savePresets(const Workspace& workspace, const QList<SavedPreset>& presets) {
    workspace.save(presets, presetsName);
}

EditorDraft readDraft(const Workspace& workspace) {
    return workspace.load(draftName, EditorDraft());
}

} // namespace QueueDocuments
