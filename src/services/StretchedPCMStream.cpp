/*
 * Feeds the source's chunks to SoundTouch until enough stretched frames are ready, then hands them
 * out in chunks of up to 4,096 frames; once the source ends, it flushes and drains the rest.
 */
#include "StretchedPCMStream.h"

#include <SoundTouch.h>

namespace {

constexpr uint chunkFrames = 4096;

} // namespace

StretchedPCMStream::StretchedPCMStream(std::unique_ptr<PCMStream> source, double tempo)
    : m_source(std::move(source)), m_stretch(std::make_unique<soundtouch::SoundTouch>()) {
    m_stretch->setSampleRate(uint(m_source->rate()));
    m_stretch->setChannels(uint(m_source->channels()));
    m_stretch->setTempo(tempo);
}

StretchedPCMStream::~StretchedPCMStream() = default;

std::optional<std::vector<float>> StretchedPCMStream::next() {
    const auto channels = size_t(m_source->channels());
    for (;;) {
        // Short chunks come only after the flush: 5,000 remaining frames leave as 4,096 and then
        // 904, which in stereo is 1,808 floats.
        if (m_stretch->numSamples() >= chunkFrames || (m_flushed && m_stretch->numSamples() > 0)) {
            std::vector<float> chunk(chunkFrames * channels);
            const uint frames = m_stretch->receiveSamples(chunk.data(), chunkFrames);
            chunk.resize(frames * channels);
            return chunk;
        }
        if (m_flushed)
            return std::nullopt;
        if (const auto input = m_source->next()) {
            m_stretch->putSamples(input->data(), uint(input->size() / channels));
        } else {
            // Pushes the frames still held for the stretch window out.
            m_stretch->flush();
            m_flushed = true;
        }
    }
}
