/*
 * Defines the eight states of a job and their stored names, which stand in enumerator order, so
 * adding or moving a state means changing both lists.
 */
#pragma once

#include "EnumNames.h"

enum class JobState {
    queued,
    analyzing,
    converting,
    validating,
    ready,
    failed,
    cancelled,
    interrupted
};

template <> struct EnumNames<JobState> {
    static constexpr std::array<std::string_view, 8> names{"queued",     "analyzing",  "converting",
                                                           "validating", "ready",      "failed",
                                                           "cancelled",  "interrupted"};
};
