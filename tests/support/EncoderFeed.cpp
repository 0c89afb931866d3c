#include "EncoderFeed.h"

#include <algorithm>
#include <span>

void writeInChunks(AudioEncoder& encoder, const std::vector<float>& samples, int channels) {
    constexpr std::size_t chunkFrames = 4096;
    const std::span<const float> all(samples);
    const std::size_t chunk = chunkFrames * std::size_t(channels);
    for (std::size_t at = 0; at < all.size(); at += chunk)
        encoder.write(all.subspan(at, std::min(all.size() - at, chunk)));
}
