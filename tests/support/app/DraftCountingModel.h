#pragma once

#include "IsolatedHome.h"

#include <atomic>
#include <memory>

class AppModel;

// An app model on a fresh home folder whose disk counts the writes of "draft.json", for tests of
// what a change saves.
struct DraftCountingModel {
    IsolatedHome home;
    // Counted by the model's draft writer, off the main thread.
    std::atomic<int> draftWritesSeen = 0;
    std::unique_ptr<AppModel> model;

    DraftCountingModel();
    ~DraftCountingModel();
    DraftCountingModel(const DraftCountingModel&) = delete;
    DraftCountingModel& operator=(const DraftCountingModel&) = delete;

    // The writes of "draft.json" so far, once the model's saves have landed.
    int draftWrites() const;
    void countDraftWritesAfresh();
};
