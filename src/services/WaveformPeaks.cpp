#include "WaveformPeaks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace {

// Past this many frames (centuries of audio) a stored figure is junk; the cap keeps
// frame x bins within 64 bits.
constexpr qint64 mostFrames = qint64(1) << 50;

qint64 expectedFor(double duration, double rate) {
    const double product = duration * rate;
    if (std::isnan(product) || product < 1.5)
        return 1;
    if (product >= double(mostFrames))
        return mostFrames;
    return std::llround(product); // halves away from zero
}

// Truncated towards zero, within the range the arithmetic here can take.
qint64 whole(double value) {
    if (std::isnan(value))
        return 0;
    return qint64(std::clamp(value, -double(mostFrames), double(mostFrames)));
}

// A finite magnitude's bit pattern orders as the magnitude does, and infinities and NaN lie
// above the largest finite one, so they are dropped by one integer comparison. Eight running
// maxima instead of one let the compiler use vector instructions.
float largestMagnitude(const float* samples, std::size_t count) {
    constexpr std::int32_t signBit = 0x7fffffff;
    constexpr std::int32_t infinity = 0x7f800000;
    constexpr std::size_t lanes = 8;
    const auto magnitude = [&](std::size_t i) {
        const std::int32_t bits = std::bit_cast<std::int32_t>(samples[i]) & signBit;
        return bits < infinity ? bits : 0;
    };
    std::array<std::int32_t, lanes> largest{};
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        for (std::size_t lane = 0; lane < lanes; ++lane)
            largest[lane] = std::max(largest[lane], magnitude(i + lane));
    }
    for (; i < count; ++i)
        largest[0] = std::max(largest[0], magnitude(i));
    return std::bit_cast<float>(*std::max_element(largest.cbegin(), largest.cend()));
}

} // namespace

WaveformPeaks::WaveformPeaks(double duration, double rate)
    : m_peaks(bins, 0.0f), m_expected(expectedFor(duration, rate)),
      m_threshold(std::max(whole(rate), std::min(m_expected / 20, whole(rate * 10)))) {}

qint64 WaveformPeaks::binOf(qint64 frame) const {
    return frame >= m_expected ? bins - 1 : std::min(bins - 1, frame * bins / m_expected);
}

std::optional<qsizetype> WaveformPeaks::add(std::span<const float> samples, int channels) {
    const qint64 frames = qint64(samples.size()) / channels;
    qint64 at = 0;
    while (at < frames) {
        const qint64 bin = binOf(m_frame);
        // Every frame up to the next bin's first one shares this bin; the last bin takes the rest.
        qint64 run = frames - at;
        if (bin < bins - 1) {
            const qint64 nextFirst = ((bin + 1) * m_expected + bins - 1) / bins;
            run = std::min(run, nextFirst - m_frame);
        }
        float& peak = m_peaks[bin];
        peak = std::max(peak, largestMagnitude(samples.data() + at * channels,
                                               std::size_t(run) * std::size_t(channels)));
        at += run;
        m_frame += run;
    }

    if (m_frame - m_reported < m_threshold)
        return std::nullopt;
    m_reported = m_frame;
    const qint64 complete = m_frame >= m_expected ? bins : m_frame * bins / m_expected;
    if (complete < 1)
        return std::nullopt;
    return qsizetype(complete);
}

QList<QList<float>> WaveformPeaks::levels() const {
    QList<QList<float>> levels;
    for (const qint64 size : {qint64(512), qint64(2048), bins}) {
        const qint64 width = bins / size;
        QList<float> level;
        level.reserve(size);
        for (qint64 j = 0; j < size; ++j) {
            const auto first = m_peaks.cbegin() + j * width;
            level.append(*std::max_element(first, first + width));
        }
        levels.append(std::move(level));
    }
    return levels;
}
