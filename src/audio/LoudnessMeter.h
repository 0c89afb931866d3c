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
    // A meter of one part measures only that part; the parts' figures are exactly those of a
    // meter of everything (libebur128 keeps them apart), so work can be split between meters.
    enum class Measures { everything, loudness, truePeak };

    LoudnessMeter(double rate, int channels, Measures measures = Measures::everything);

    // Interleaved whole frames; throws AudioError corrupt when the meter refuses them.
    void add(std::span<const float> samples);

    LoudnessReading reading() const { return readingOf(integratedLoudness(), truePeak()); }

    // Not a number when not measured or not finite.
    double integratedLoudness() const;
    // The largest linear true peak over the channels; 0 when not measured.
    double truePeak() const;
    // The same over the frames of the last add() alone.
    double lastAddTruePeak() const;

    static LoudnessReading readingOf(double integratedLoudness, double truePeak);

private:
    using ChannelPeak = int (*)(ebur128_state*, unsigned int, double*);
    double largestOver(ChannelPeak peakOf) const;

    struct StateDestroyer {
        void operator()(ebur128_state* state) const;
    };

    std::unique_ptr<ebur128_state, StateDestroyer> m_state;
    int m_channels;
};
