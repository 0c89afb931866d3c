#pragma once

#include "JsonCodec.h"

#include <QList>

// The stored form of a waveform: the same peaks at several resolutions, coarsest first.
struct WaveformCache {
    QList<QList<float>> levels;

    bool operator==(const WaveformCache&) const = default;
};

Json toJson(const WaveformCache& value);
void fromJson(const Json& json, WaveformCache& value);
