/*
 * Decodes one audio track to interleaved float samples and hands out only the frames of a
 * requested range. The constructor opens the decoder and, for a later range, seeks to a point
 * before it. next() then alternates between sending packets in feedDecoder() and trimming decoded
 * frames in takeFrame(), until the range or the stream ends. The running frame position decides
 * what is kept, and interleave() turns that part into floats.
 */
#include "NativePCMStream.h"

#include "AudioError.h"
#include "CancellationError.h"

#include <cmath>
#include <cstring>

namespace {

using Code = AudioError::Code;

// Decoding restarts this long before a range start: enough for an MP3 decoder to refill its bit
// reservoir even at the lowest bit rates, and for every transform codec's overlap.
constexpr double prerollSeconds = 0.5;

} // namespace

// The rate and channel count must equal what the file declares, because nothing here resamples or
// remixes.
NativePCMStream::NativePCMStream(const QString& url, qint64 trackIndex, const AudioRange& range,
                                 double rate, int channels, std::stop_token stop)
    : m_rate(rate), m_channels(channels), m_stop(std::move(stop)), m_input(url) {
    const std::vector<AVStream*>& streams = m_input.audioStreams();
    if (trackIndex < 0 || trackIndex >= qint64(streams.size()))
        throw AudioError(Code::noAudio);
    m_stream = streams[std::size_t(trackIndex)];
    const AVCodecParameters& codec = *m_stream->codecpar;
    if (rate != codec.sample_rate || channels != codec.ch_layout.nb_channels)
        throw AudioError(Code::unsupported);

    const AVCodec* decoder = avcodec_find_decoder(codec.codec_id);
    if (!decoder)
        throw AudioError(Code::unsupported);
    m_decoder.reset(avcodec_alloc_context3(decoder));
    if (!m_decoder || avcodec_parameters_to_context(m_decoder.get(), &codec) < 0)
        throw AudioError(Code::unsupported);
    // With the packets' time base the decoder moves timestamps past the samples it skips.
    m_decoder->pkt_timebase = m_stream->time_base;
    if (avcodec_open2(m_decoder.get(), decoder, nullptr) < 0)
        throw AudioError(Code::unsupported);
    m_packet.reset(av_packet_alloc());
    m_frame.reset(av_frame_alloc());
    if (!m_packet || !m_frame)
        throw AudioError(Code::corrupt);

    AVFormatContext* context = m_input.context();
    // Asks the demuxer to skip the other streams; feedDecoder() still checks each packet's stream.
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        if (context->streams[i] != m_stream)
            context->streams[i]->discard = AVDISCARD_ALL;
    }
    if (m_stream->start_time != AV_NOPTS_VALUE)
        m_trackStart = m_stream->start_time;
    // One tick of the time base in sample frames, rounded up: at 44100 Hz with millisecond ticks,
    // 44.1 becomes 45.
    m_slack = std::max<qint64>(1, qint64(std::ceil(rate * av_q2d(m_stream->time_base))));
    // The range in frames from the track's start, with m_end excluded: 1.5 s at 44100 Hz is frame
    // 66150.
    m_first = std::llround(range.startSeconds() * rate);
    m_end = std::llround(range.endSeconds() * rate);

    // The codec's own preroll wins when it is longer. With half a second at 44100 Hz, a range
    // starting at 66150 seeks to 44100, and one starting at 22050 or earlier is read from the
    // beginning.
    const qint64 preroll =
        std::max<qint64>(codec.seek_preroll, std::llround(prerollSeconds * rate));
    if (m_first - preroll > 0) {
        // The backward flag asks for a point at or before the target, so the preroll is not cut
        // short. The decoder has received nothing yet and needs no flush.
        const int64_t target =
            m_trackStart + av_rescale_q(m_first - preroll, {1, int(rate)}, m_stream->time_base);
        // A format that cannot seek is read from its start, which reaches the same frames.
        if (av_seek_frame(context, m_stream->index, target, AVSEEK_FLAG_BACKWARD) >= 0)
            m_seekFrame = m_first - preroll;
    }
}

// Gives the next piece of the range, or nothing once it has ended, on later calls too. A frame
// lying wholly in the preroll yields no chunk and the loop goes on.
std::optional<std::vector<float>> NativePCMStream::next() {
    throwIfCancelled(m_stop);
    while (!m_finished) {
        const int received = avcodec_receive_frame(m_decoder.get(), m_frame.get());
        if (received == AVERROR(EAGAIN)) {
            feedDecoder();
        } else if (received == AVERROR_EOF) {
            m_finished = true;
        } else if (received < 0) {
            throw AudioError(Code::corrupt);
        } else if (auto chunk = takeFrame()) {
            return chunk;
        }
    }
    return std::nullopt;
}

// Runs only after the decoder has asked for input, so a refused packet is a real error. Sends one
// packet of the track, or null at the end of the file, after which the decoder returns the frames
// it still holds and then EOF.
void NativePCMStream::feedDecoder() {
    for (;;) {
        const int read = av_read_frame(m_input.context(), m_packet.get());
        if (read == AVERROR_EOF) {
            if (avcodec_send_packet(m_decoder.get(), nullptr) < 0)
                throw AudioError(Code::corrupt);
            return;
        }
        if (read < 0)
            throw AudioError(Code::corrupt);
        if (m_packet->stream_index != m_stream->index) {
            av_packet_unref(m_packet.get());
            continue;
        }
        const int sent = avcodec_send_packet(m_decoder.get(), m_packet.get());
        av_packet_unref(m_packet.get());
        if (sent < 0)
            throw AudioError(Code::corrupt);
        return;
    }
}

std::optional<std::vector<float>> NativePCMStream::takeFrame() {
    const AVFrame& frame = *m_frame;
    // A change midway is refused, since positions and the converter rely on a fixed rate and
    // channel count.
    if (frame.sample_rate != m_rate || frame.ch_layout.nb_channels != m_channels)
        throw AudioError(Code::corrupt);

    // Counting samples is exact where timestamps are rounded to a coarse time base; a
    // timestamp further off than its rounding marks a real jump in the stream.
    if (frame.best_effort_timestamp != AV_NOPTS_VALUE) {
        // At 44100 Hz with millisecond ticks, a frame starting at 1024 is stamped 23 and comes
        // back as 1014. That is 10 off, within the slack of 45, so the counted 1024 stays.
        const qint64 stamped =
            av_rescale_q_rnd(frame.best_effort_timestamp - m_trackStart, m_stream->time_base,
                             {1, int(m_rate)}, AV_ROUND_NEAR_INF);
        if (!m_position || std::llabs(stamped - *m_position) > m_slack)
            m_position = stamped;
    } else if (!m_position) {
        // With no timestamp to go by, counting starts from the position asked for in the seek.
        m_position = m_seekFrame;
    }
    const qint64 start = *m_position;
    const qint64 count = frame.nb_samples;
    *m_position += count;
    if (start + count >= m_end)
        m_finished = true; // nothing after this frame is wanted: stop reading here

    // For a range of 1000 to 5000, a 1024-sample frame starting at 512 keeps samples 488 to 1023,
    // and one starting at 4608 keeps its first 392. A frame outside the range leaves from at or
    // above to.
    const qint64 from = std::max<qint64>(m_first - start, 0);
    const qint64 to = std::min<qint64>(count, m_end - start);
    std::optional<std::vector<float>> chunk;
    if (from < to)
        chunk = interleave(frame, from, to);
    av_frame_unref(m_frame.get());
    return chunk;
}

std::vector<float> NativePCMStream::interleave(const AVFrame& frame, qint64 from, qint64 to) {
    const auto format = AVSampleFormat(frame.format);
    const int bytes = av_get_bytes_per_sample(format);
    const bool planar = av_sample_fmt_is_planar(format);
    std::vector<float> samples(std::size_t((to - from) * m_channels));
    if (format == AV_SAMPLE_FMT_FLT) {
        // Packed floats already have the output's layout, so they are copied as they are.
        std::memcpy(samples.data(), frame.extended_data[0] + from * bytes * m_channels,
                    samples.size() * sizeof(float));
        return samples;
    }
    // Built when first needed and kept until the sample format changes.
    if (!m_converter || m_converterFormat != format) {
        // Same layout on both sides: only the sample format changes.
        AVChannelLayout layout{};
        av_channel_layout_default(&layout, m_channels);
        SwrContext* converter = nullptr;
        if (swr_alloc_set_opts2(&converter, &layout, AV_SAMPLE_FMT_FLT, frame.sample_rate, &layout,
                                format, frame.sample_rate, 0, nullptr) < 0)
            throw AudioError(Code::corrupt);
        // Handed over before swr_init, so a failure there still releases it.
        m_converter.reset(converter);
        if (swr_init(converter) < 0)
            throw AudioError(Code::corrupt);
        m_converterFormat = format;
    }
    // Planar audio has one pointer per channel, packed audio a single one. Skipping 488 frames of
    // packed 16-bit stereo moves it by 488 * 2 * 2 = 1952 bytes.
    std::vector<const uint8_t*> input(planar ? std::size_t(m_channels) : 1);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = frame.extended_data[i] + from * bytes * (planar ? 1 : m_channels);
    auto* output = reinterpret_cast<uint8_t*>(samples.data());
    // With equal rates the converter holds nothing back, so it must return as many frames as it
    // was given.
    if (swr_convert(m_converter.get(), &output, int(to - from), input.data(), int(to - from)) !=
        to - from)
        throw AudioError(Code::corrupt);
    return samples;
}
