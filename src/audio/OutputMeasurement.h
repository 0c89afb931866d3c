#pragma once

#include "LoudnessReading.h"
#include "SplitLoudnessMeter.h"

#include <exception>
#include <span>

// The loudness measurement of a written file, fed by validation's decode of it. A failure of
// the meter counts only once validation has passed, so it is held until reading() and the
// meter sees no more blocks.
class OutputMeasurement {
public:
    OutputMeasurement(double rate, int channels, bool split) : m_meter(rate, channels, split) {}

    // Never throws.
    void add(std::span<const float> block);

    // Throws the meter's held failure, if any.
    LoudnessReading reading();

private:
    SplitLoudnessMeter m_meter;
    std::exception_ptr m_error;
};
