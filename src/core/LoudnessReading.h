/*
 * Holds a file's loudness figures, either of which can be absent independently of the other, with
 * exact equality.
 */
#pragma once

#include "JsonCodec.h"

#include <optional>

struct LoudnessReading {
    std::optional<double> integratedLUFS;
    std::optional<double> truePeakDB;

    bool operator==(const LoudnessReading&) const = default;
};

Json toJson(const LoudnessReading& value);
void fromJson(const Json& json, LoudnessReading& value);
