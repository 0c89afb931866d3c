/*
 * Computes sample buffers from the arguments alone, so equal arguments give equal audio. The
 * samples of one frame lie side by side, one for each channel, and the next frame follows.
 */
#include "TestSignal.h"

#include <cmath>
#include <numbers>

namespace TestSignal {

float rampValue(qint64 frame, int channel) {
    // Channel 0 runs from -1 at frame 0 through 0 at frame 32768 to 32767/32768 at frame 65535,
    // then starts again at -1. Frames count from 0; a negative one could give values below -1.
    return float((frame + channel * 12345) % 65536 - 32768) / 32768.0f;
}

std::vector<float> ramp(qint64 frames, int channels) {
    std::vector<float> samples;
    samples.reserve(std::size_t(frames * channels));
    for (qint64 f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c)
            samples.push_back(rampValue(f, c));
    }
    return samples;
}

std::vector<float> sweep(qint64 frames, int channels, double rate) {
    const double seconds = double(frames) / rate;
    // The frequency at time t is low + (high - low) * t / seconds: 100 Hz at the start, 4050 Hz
    // halfway and 8000 Hz at the end.
    const double low = 100, high = 8000;
    std::vector<float> samples;
    samples.reserve(std::size_t(frames * channels));
    for (qint64 f = 0; f < frames; ++f) {
        const double t = double(f) / rate;
        // Phase of a linear sweep: integral of the instantaneous frequency.
        const double phase =
            2 * std::numbers::pi * (low * t + (high - low) * t * t / (2 * seconds));
        for (int c = 0; c < channels; ++c)
            samples.push_back(float(0.5 * std::sin(phase + c * std::numbers::pi / 2)));
    }
    return samples;
}

std::vector<float> impulses(qint64 frames, int channels, const std::vector<qint64>& positions,
                            float height) {
    std::vector<float> samples(std::size_t(frames * channels), 0.0f);
    // Positions are frame numbers and must lie below frames, as the index is not checked. In
    // stereo, position 3 sets samples 6 and 7.
    for (qint64 position : positions) {
        for (int c = 0; c < channels; ++c)
            samples[std::size_t(position * channels + c)] = height;
    }
    return samples;
}

std::vector<float> constant(qint64 frames, const std::vector<float>& values) {
    std::vector<float> samples;
    samples.reserve(std::size_t(frames) * values.size());
    for (qint64 f = 0; f < frames; ++f)
        samples.insert(samples.end(), values.begin(), values.end());
    return samples;
}

} // namespace TestSignal
