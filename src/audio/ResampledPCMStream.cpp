/*
 * Pulls chunks from another PCMStream and converts their rate and channel count through
 * libswresample. next() calls pump() until m_converted holds a full chunk or the resampler is
 * drained, then hands out the front of that buffer. pump() feeds one source chunk at a time and,
 * once the source has ended, flushes the filter. The frame total is fixed from the duration, so
 * surplus output is dropped and a shortfall beyond rounding is an error.
 */
#include "ResampledPCMStream.h"

#include "AudioError.h"
#include "CancellationError.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <climits>
#include <cmath>

namespace {

using Code = AudioError::Code;

constexpr int chunkFrames = 4096;
// The SoX resampler's highest precision.
constexpr double soxPrecisionBits = 33;

// Rates are passed on as int, so 44,100.5 would silently lose its fraction.
bool isWholeRate(double rate) {
    return rate >= 1 && rate <= INT_MAX && rate == std::floor(rate);
}

ResamplerPtr makeResampler(double inputRate, int inputChannels, double outputRate,
                           int outputChannels) {
    if (!isWholeRate(inputRate) || !isWholeRate(outputRate) || inputChannels < 1 ||
        outputChannels < 1)
        throw AudioError(Code::unsupported);
    AVChannelLayout inputLayout{};
    AVChannelLayout outputLayout{};
    av_channel_layout_default(&inputLayout, inputChannels);
    av_channel_layout_default(&outputLayout, outputChannels);
    SwrContext* raw = nullptr;
    const int allocated =
        swr_alloc_set_opts2(&raw, &outputLayout, AV_SAMPLE_FMT_FLT, int(outputRate), &inputLayout,
                            AV_SAMPLE_FMT_FLT, int(inputRate), 0, nullptr);
    // Owned at once, so that each throw below frees the context.
    ResamplerPtr resampler(raw);
    // Engine, precision and matrix take effect in swr_init(), so they must be set before it.
    if (allocated < 0 || av_opt_set_int(raw, "resampler", SWR_ENGINE_SOXR, 0) < 0 ||
        av_opt_set_double(raw, "precision", soxPrecisionBits, 0) < 0)
        throw AudioError(Code::unsupported);
    // Left alone, libswresample would take mono for a centre channel and spread it at -3 dB.
    static const double monoToStereo[] = {1.0, 1.0};
    // Averages the two channels: 0.8 and 0.2 give 0.5.
    static const double stereoToMono[] = {0.5, 0.5};
    if (inputChannels == 1 && outputChannels == 2 && swr_set_matrix(raw, monoToStereo, 1) < 0)
        throw AudioError(Code::unsupported);
    if (inputChannels == 2 && outputChannels == 1 && swr_set_matrix(raw, stereoToMono, 2) < 0)
        throw AudioError(Code::unsupported);
    if (swr_init(raw) < 0)
        throw AudioError(Code::unsupported);
    return resampler;
}

} // namespace

// m_source must be declared before m_resampler, whose initialiser reads it. A duration of 1.5 s at
// 44,100 Hz sets 66,150 frames to deliver.
ResampledPCMStream::ResampledPCMStream(std::unique_ptr<PCMStream> source, double rate, int channels,
                                       double duration, std::stop_token stop)
    : m_source(std::move(source)), m_rate(rate), m_channels(channels), m_stop(std::move(stop)),
      m_resampler(makeResampler(m_source->rate(), m_source->channels(), rate, channels)),
      m_remaining(std::llround(rate * duration)) {}

std::optional<std::vector<float>> ResampledPCMStream::next() {
    throwIfCancelled(m_stop);
    if (m_remaining < 1)
        return std::nullopt;
    const std::size_t wanted = std::size_t(std::min<qint64>(m_remaining, chunkFrames) * m_channels);
    // One pump() may yield nothing while the filter fills, hence the loop.
    while (m_converted.size() < wanted && !m_drained)
        pump();
    const std::size_t count = std::min(wanted, m_converted.size());
    if (count > 0) {
        m_remaining -= qint64(count) / m_channels;
        if (count == m_converted.size())
            return std::exchange(m_converted, {});
        std::vector<float> chunk(m_converted.begin(), m_converted.begin() + qsizetype(count));
        m_converted.erase(m_converted.begin(), m_converted.begin() + qsizetype(count));
        return chunk;
    }
    // Up to two missing frames pass as the end; three or more mean the source fell short.
    if (m_remaining <= 2)
        return std::nullopt;
    throw AudioError(Code::validation);
}

void ResampledPCMStream::pump() {
    if (!m_sourceEnded) {
        if (const std::optional<std::vector<float>> chunk = m_source->next()) {
            const auto* input = reinterpret_cast<const uint8_t*>(chunk->data());
            convert(&input, int(chunk->size() / std::size_t(m_source->channels())));
            return;
        }
        // Remembered so that a finished source is not asked for another chunk.
        m_sourceEnded = true;
    }
    // A null input drains what the filter still holds.
    if (convert(nullptr, 0) == 0)
        m_drained = true;
}

int ResampledPCMStream::convert(const uint8_t** input, int frames) {
    // Room for all the input can give, so that the resampler never holds input back itself.
    const int room = swr_get_out_samples(m_resampler.get(), frames);
    if (room < 0)
        throw AudioError(Code::corrupt);
    const std::size_t before = m_converted.size();
    // The buffer first grows to the estimate and is then cut to the frames really made, so its
    // size stays the count of valid samples.
    m_converted.resize(before + std::size_t(room * m_channels));
    auto* output = reinterpret_cast<uint8_t*>(m_converted.data() + before);
    const int made = swr_convert(m_resampler.get(), &output, room, input, frames);
    if (made < 0)
        throw AudioError(Code::corrupt);
    m_converted.resize(before + std::size_t(made * m_channels));
    return made;
}
