#pragma once

#include "LoudnessMeter.h"

#include <memory>
#include <span>
#include <vector>

// The reading of one LoudnessMeter of everything, optionally split over threads: the integrated
// loudness stays on the caller's thread while each channel's true peak (four times oversampled,
// by far the costliest part) is measured on a thread of its own, fed through a short queue.
// Split or not, the figures are the same to the last bit.
class SplitLoudnessMeter {
public:
    SplitLoudnessMeter(double rate, int channels, bool split);
    ~SplitLoudnessMeter();
    SplitLoudnessMeter(const SplitLoudnessMeter&) = delete;
    SplitLoudnessMeter& operator=(const SplitLoudnessMeter&) = delete;

    // Interleaved whole frames; throws AudioError corrupt when a meter refused these or (split)
    // earlier frames.
    void add(std::span<const float> samples);

    // The last call: waits for the channels' threads; throws AudioError corrupt when one of
    // their meters refused frames.
    LoudnessReading reading();

private:
    class Channel;

    void throwIfAnyFailed() const;

    LoudnessMeter m_meter;
    std::vector<std::unique_ptr<Channel>> m_channels;
};
