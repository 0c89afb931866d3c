#include "LoudnessMeter.h"

#include "AudioError.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int meterMode = EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_HISTOGRAM;
static_assert(meterMode == 117);

} // namespace

void LoudnessMeter::StateDestroyer::operator()(ebur128_state* state) const {
    ebur128_destroy(&state);
}

LoudnessMeter::LoudnessMeter(double rate, int channels)
    : m_state(ebur128_init(unsigned(channels), static_cast<unsigned long>(std::trunc(rate)),
                           meterMode)),
      m_channels(channels) {
    if (!m_state)
        throw AudioError(AudioError::Code::encode);
}

void LoudnessMeter::add(std::span<const float> samples) {
    const auto frames = samples.size() / std::size_t(m_channels);
    if (ebur128_add_frames_float(m_state.get(), samples.data(), frames) != 0)
        throw AudioError(AudioError::Code::corrupt);
}

LoudnessReading LoudnessMeter::reading() const {
    double loudness = std::nan("");
    ebur128_loudness_global(m_state.get(), &loudness);
    double peak = 0;
    for (int channel = 0; channel < m_channels; ++channel) {
        double channelPeak = 0;
        ebur128_true_peak(m_state.get(), unsigned(channel), &channelPeak);
        peak = std::max(peak, channelPeak);
    }
    LoudnessReading result;
    if (std::isfinite(loudness))
        result.integratedLUFS = loudness;
    if (peak > 0)
        result.truePeakDB = 20 * std::log10(peak);
    return result;
}
