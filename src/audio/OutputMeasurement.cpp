/*
 * Feeds blocks to the meter until one throws, then keeps that exception and rethrows it from
 * reading().
 */
#include "OutputMeasurement.h"

void OutputMeasurement::add(std::span<const float> block) {
    if (m_error)
        return;
    try {
        m_meter.add(block);
    } catch (...) {
        m_error = std::current_exception();
    }
}

LoudnessReading OutputMeasurement::reading() {
    if (m_error)
        std::rethrow_exception(m_error);
    return m_meter.reading();
}
