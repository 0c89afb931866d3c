#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Music-like stereo at 44.1 kHz (chords with a moving envelope over quiet noise): ten seconds
// generated once and handed out cyclically, so any length costs no memory.
namespace MusicSignal {

constexpr int rate = 44100;
constexpr int channels = 2;
constexpr std::size_t blockFrames = 10 * rate;

const std::vector<float>& block();

// Hands out `total` frames in pieces of at most `most` frames.
class Feed {
public:
    explicit Feed(std::int64_t total) : m_left(total) {}

    // Empty once all frames were handed out.
    std::span<const float> next(std::size_t most);

private:
    std::size_t m_at = 0;
    std::int64_t m_left;
};

} // namespace MusicSignal
