/*
 * Feeds interleaved samples to a libebur128 state and reads loudness and peaks back from it. The
 * measures chosen at construction fix the library's mode, and a figure outside that mode keeps its
 * starting value: not a number for loudness, 0 for peaks. readingOf() then turns such values into
 * absent results.
 */
#include "LoudnessMeter.h"

#include "AudioError.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int meterMode = EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_HISTOGRAM;
// The flags share bits: 5 | 49 | 64 = 117.
static_assert(meterMode == 117);

int modeOf(LoudnessMeter::Measures measures) {
    switch (measures) {
    case LoudnessMeter::Measures::everything:
        return meterMode;
    case LoudnessMeter::Measures::loudness:
        return EBUR128_MODE_I | EBUR128_MODE_HISTOGRAM;
    case LoudnessMeter::Measures::truePeak:
        return EBUR128_MODE_TRUE_PEAK;
    }
    return meterMode;
}

} // namespace

void LoudnessMeter::StateDestroyer::operator()(ebur128_state* state) const {
    // The library wants the pointer's address so that it can null it; here that is the local copy.
    ebur128_destroy(&state);
}

LoudnessMeter::LoudnessMeter(double rate, int channels, Measures measures)
    : m_state(ebur128_init(unsigned(channels), static_cast<unsigned long>(std::trunc(rate)),
                           modeOf(measures))),
      m_channels(channels) {
    if (!m_state)
        throw AudioError(AudioError::Code::encode);
}

void LoudnessMeter::add(std::span<const float> samples) {
    const auto frames = samples.size() / std::size_t(m_channels);
    if (ebur128_add_frames_float(m_state.get(), samples.data(), frames) != 0)
        throw AudioError(AudioError::Code::corrupt);
}

double LoudnessMeter::integratedLoudness() const {
    double loudness = std::nan("");
    // The status isn't needed: on failure the not-a-number stays. Silence gives minus infinity,
    // which readingOf() leaves out.
    ebur128_loudness_global(m_state.get(), &loudness);
    return loudness;
}

double LoudnessMeter::truePeak() const {
    return largestOver(ebur128_true_peak);
}

double LoudnessMeter::lastAddTruePeak() const {
    return largestOver(ebur128_prev_true_peak);
}

double LoudnessMeter::largestOver(ChannelPeak peakOf) const {
    double peak = 0;
    for (int channel = 0; channel < m_channels; ++channel) {
        double channelPeak = 0;
        peakOf(m_state.get(), unsigned(channel), &channelPeak);
        peak = std::max(peak, channelPeak);
    }
    return peak;
}

LoudnessReading LoudnessMeter::readingOf(double integratedLoudness, double truePeak) {
    LoudnessReading result;
    if (std::isfinite(integratedLoudness))
        result.integratedLUFS = integratedLoudness;
    // Zero has no logarithm, so the peak stays unset; 0.5 gives about -6.02 dB.
    if (truePeak > 0)
        result.truePeakDB = 20 * std::log10(truePeak);
    return result;
}
