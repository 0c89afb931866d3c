#pragma once

#include "LoudnessReading.h"

#include <optional>

// The gain of the encoding pass, from the analysis pass's reading and sample peak. A loudness
// target wins; peak normalisation is the fallback when no integrated loudness was measured.
float normalisationGain(std::optional<double> targetLUFS, bool peakNormalize,
                        const LoudnessReading& reading, float samplePeak);
