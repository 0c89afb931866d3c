/*
 * Turns the analysis readings into one linear gain: the lowest of three decibel limits for
 * loudness, a capped ratio for peaks, and 1 otherwise.
 */
#include "NormalisationGain.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double truePeakMarginDB = 1;
constexpr double loudnessBoostCapDB = 40;
constexpr float peakTarget = 0.89125f;
constexpr float peakFloor = 0.000001f;
constexpr float peakGainCap = 100;

} // namespace

float normalisationGain(std::optional<double> targetLUFS, bool peakNormalize,
                        const LoudnessReading& reading, float samplePeak) {
    if (targetLUFS && reading.integratedLUFS) {
        // A true peak of -3 dB leaves a ceiling of 2 dB, so raising -20 LUFS to -14 gives 2 dB,
        // not 6.
        const double ceiling = reading.truePeakDB ? -*reading.truePeakDB - truePeakMarginDB : 0.0;
        const double gainDB =
            std::min({ceiling, *targetLUFS - *reading.integratedLUFS, loudnessBoostCapDB});
        return float(std::pow(10.0, gainDB / 20.0));
    }
    if (peakNormalize && samplePeak > peakFloor)
        return std::min(peakTarget / samplePeak, peakGainCap);
    return 1;
}
