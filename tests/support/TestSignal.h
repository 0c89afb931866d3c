#pragma once

#include <QtGlobal>

#include <vector>

// Generated interleaved audio whose every sample is known, so decoded output can be checked
// frame by frame.
namespace TestSignal {

// A different value in every frame (for up to 65,536 frames), each one a multiple of 1/32768
// so that 16-bit and wider PCM store it exactly. Channel c is the ramp shifted by c x 12,345.
std::vector<float> ramp(qint64 frames, int channels);
float rampValue(qint64 frame, int channel);

// A sine sweep from 100 Hz to 8 kHz at amplitude 0.5, its channels a quarter period apart:
// any misplaced frame shows.
std::vector<float> sweep(qint64 frames, int channels, double rate);

// Silence with one sample of the given height at each position, in every channel.
std::vector<float> impulses(qint64 frames, int channels, const std::vector<qint64>& positions,
                            float height = 0.8f);

// A constant value in each channel.
std::vector<float> constant(qint64 frames, const std::vector<float>& values);

} // namespace TestSignal
