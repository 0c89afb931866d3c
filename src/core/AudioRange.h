#pragma once

#include "JsonCodec.h"

#include <QtGlobal>

// A span of one source track, in microseconds from its start.
struct AudioRange {
    qint64 start = 0;
    qint64 end = 0;

    // The latest bound a range built from seconds can have: one week.
    static constexpr double longestSeconds = 604800;

    // Seconds to microseconds, each bound on its own; a bad bound (also one past
    // longestSeconds) becomes -1.
    static AudioRange fromSeconds(double start, double end);

    double startSeconds() const { return double(start) / 1e6; }
    double endSeconds() const { return double(end) / 1e6; }
    double duration() const;

    // Throws AudioError invalidRange unless 0 <= start < end <= duration (+10 us).
    void validate(double trackDuration) const;

    bool operator==(const AudioRange& other) const;
};

Json toJson(const AudioRange& value);
void fromJson(const Json& json, AudioRange& value);
