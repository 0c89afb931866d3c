#pragma once

#include "LoudnessReading.h"

#include <ebur128.h>

#include <cstddef>
#include <memory>
#include <span>

// One EBU R 128 meter (integrated loudness and true peak, histogram mode so memory stays
// flat however long the audio is).
class LoudnessMeter {
public:
    LoudnessMeter(double rate, int channels);

    // Interleaved whole frames; throws AudioError corrupt when the meter refuses them.
    void add(std::span<const float> samples);

    LoudnessReading reading() const;

private:
    struct StateDestroyer {
        void operator()(ebur128_state* state) const;
    };

    std::unique_ptr<ebur128_state, StateDestroyer> m_state;
    int m_channels;
};
