/*
 * Counts draft saves at the file system the model is given, through a hook that runs during its
 * file work.
 */
#include "DraftCountingModel.h"

#include "AppModel.h"
#include "FaultyFileSystem.h"
#include "UserDefaults.h"

DraftCountingModel::DraftCountingModel() {
    UserDefaults().clear(); // the settings file is found once per process
    auto disk = std::make_shared<FaultyFileSystem>(
        [this](int, FileSystem::Operation operation, const QString& path) {
            // Only the rename counts, so other operations on the same path add nothing.
            if (operation == FileSystem::Operation::rename && path.endsWith(u"/draft.json"))
                ++draftWritesSeen;
            return 0;
        });
    model = std::make_unique<AppModel>(Workspace(Workspace::live().root(), std::nullopt, disk));
}

DraftCountingModel::~DraftCountingModel() = default;

int DraftCountingModel::draftWrites() const {
    model->finishDraftSaves();
    return draftWritesSeen;
}

void DraftCountingModel::countDraftWritesAfresh() {
    // A save still pending would otherwise land after the reset and be counted with the next
    // change.
    model->finishDraftSaves();
    draftWritesSeen = 0;
}
