/*
 * Makes a sine tone and measures the level of one channel, both on the same interleaved layout,
 * where channel c of frame f is at f * channels + c.
 */
#include "Tone.h"

#include <cmath>
#include <numbers>

std::vector<float> makeTone(qint64 frames, int channels, double rate, double frequency,
                            float amplitude) {
    std::vector<float> samples(std::size_t(frames * channels));
    for (qint64 f = 0; f < frames; ++f) {
        const double value = std::sin(2 * std::numbers::pi * frequency * double(f) / rate);
        // With amplitude 0.6, channels 0, 1 and 2 peak at 0.6, 0.3 and 0.2.
        for (int c = 0; c < channels; ++c)
            samples[std::size_t(f * channels + c)] = float(value * amplitude / (c + 1));
    }
    return samples;
}

double channelRms(const std::vector<float>& samples, int channels, int channel) {
    const std::size_t frames = samples.size() / std::size_t(channels);
    // Without a whole frame the mean would divide zero by zero.
    if (frames == 0)
        return 0;
    double sum = 0;
    for (std::size_t f = 0; f < frames; ++f) {
        const double value = samples[f * std::size_t(channels) + std::size_t(channel)];
        sum += value * value;
    }
    return std::sqrt(sum / double(frames));
}
