#pragma once

#include "LoudnessMeter.h"

#include <memory>
#include <span>
#include <vector>

// The reading of one LoudnessMeter of everything, optionally split over threads: the integrated
// loudness stays on the caller's thread while each channel's true peak (four times oversampled,
// by far the costliest part) is measured by threads of their own, which take its blocks in
// turn, fed through short queues. Split or not, the figures are the same to the last bit.
class SplitLoudnessMeter {
public:
    SplitLoudnessMeter(double rate, int channels, bool split);
    ~SplitLoudnessMeter();
    SplitLoudnessMeter(const SplitLoudnessMeter&) = delete;
    SplitLoudnessMeter& operator=(const SplitLoudnessMeter&) = delete;

    // Interleaved whole frames; throws AudioError corrupt when a meter refused these or (split)
    // earlier frames.
    void add(std::span<const float> samples);

    // The last call: waits for the true-peak threads; throws AudioError corrupt when one of
    // their meters refused frames.
    LoudnessReading reading();

private:
    class PeakWorker;

    void throwIfAnyFailed() const;

    LoudnessMeter m_meter;
    // Per channel, the samples just before the next block, which the oversampling filter of
    // the thread metering that block must have seen.
    std::vector<std::vector<float>> m_leads;
    // Per channel, the threads that take its blocks in turn.
    std::vector<std::vector<std::unique_ptr<PeakWorker>>> m_workers;
    std::size_t m_turn = 0;
};
