#pragma once

#include "JobState.h"

#include <functional>

// What every progress callback of a conversion receives.
struct PipelineProgress {
    JobState stage = JobState::converting;
    double fraction = 0;

    bool operator==(const PipelineProgress&) const = default;
};

// Returns only once the receiver has applied the report; the conversion waits for it.
using ProgressCallback = std::function<void(const PipelineProgress&)>;
