/*
 * Builds one ten-second stereo block on first use and serves every Feed from it without copying. A
 * Feed holds only its place in the block and the frames it still owes, so feeds share samples but
 * not progress.
 */
#include "MusicSignal.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace MusicSignal {

const std::vector<float>& block() {
    static const std::vector<float> samples = [] {
        // The fixed seed makes the noise the same in every run.
        std::mt19937 generator(1);
        std::normal_distribution<float> noise(0.0f, 0.02f);
        std::vector<float> block(blockFrames * channels);
        const double notes[] = {110.0, 220.0, 277.18, 329.63, 440.0, 659.25, 1318.5};
        for (std::size_t f = 0; f < blockFrames; ++f) {
            const double t = double(f) / rate;
            const double envelope = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 0.7 * t);
            double left = 0, right = 0;
            for (std::size_t n = 0; n < std::size(notes); ++n) {
                const double tone = std::sin(2 * std::numbers::pi * notes[n] * t) / double(n + 2);
                left += tone * (n % 2 ? envelope : 1.0);
                right += tone * (n % 2 ? 1.0 : envelope);
            }
            block[f * 2] = float(0.25 * left) + noise(generator);
            block[f * 2 + 1] = float(0.25 * right) + noise(generator);
        }
        return block;
    }();
    return samples;
}

std::span<const float> Feed::next(std::size_t most) {
    // A span cannot wrap, so a piece also ends at the block's end: at frame 440,000 a request for
    // 4,096 yields 1,000 frames and the next starts at 0.
    const std::size_t frames = std::min({most, blockFrames - m_at, std::size_t(m_left)});
    const std::span<const float> piece(block().data() + m_at * channels, frames * channels);
    m_at = (m_at + frames) % blockFrames;
    m_left -= std::int64_t(frames);
    return piece;
}

} // namespace MusicSignal
