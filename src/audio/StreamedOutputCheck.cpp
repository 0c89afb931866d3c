#include "StreamedOutputCheck.h"

#include "FFmpegInput.h"
#include "LameEncoder.h"
#include "OutputValidator.h"

#include <cmath>

namespace {

// FFmpeg's MP3 decoder gives its first whole sample this many samples late; its demuxer drops
// them with the encoder's delay.
constexpr qint64 decoderDelay = 529;

} // namespace

StreamedOutputCheck::StreamedOutputCheck(LameEncoder& encoder, const QString& url, double rate,
                                         int channels, bool measure)
    : m_url(url), m_rate(rate), m_skip(encoder.encoderDelay() + decoderDelay) {
    if (measure)
        m_measurement.emplace(rate, channels, true);
    const auto consume = [this](std::span<const float> block) {
        OutputValidator::checkBlock(block);
        if (m_measurement)
            m_measurement->add(block);
    };
    m_decoder = std::make_unique<GrowingMp3Decoder>(url, encoder.framesStart(), int(rate), channels,
                                                    m_skip, consume);
    encoder.watch([decoder = m_decoder.get()](qint64 audioEnd, qint64 framesIn, bool complete) {
        decoder->written(audioEnd, framesIn, complete);
    });
}

std::optional<qint64> StreamedOutputCheck::decodedFrames(const MediaSource& verified) {
    const std::optional<qint64> frames = m_decoder->result();
    // The probe counted the finished file's samples as its head trims them; the decode of that
    // file starts where its first timestamp says. A file without audio is left to the decode
    // of the finished file, which fails it in its own way.
    if (!frames || *frames == 0 || std::llround(verified.duration * m_rate) != *frames)
        return std::nullopt;
    try {
        const FFmpegInput input(m_url);
        const std::vector<AVStream*>& streams = input.audioStreams();
        if (streams.size() != 1 ||
            streams.front()->start_time !=
                av_rescale_q(m_skip, {1, int(m_rate)}, streams.front()->time_base))
            return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
    return frames;
}
