/*
 * Decodes a file's best audio stream into interleaved floats. Packets go to the decoder one at a
 * time, and after each one the receive step collects every frame that is ready. A final flush
 * brings out what the decoder still holds, and the result is then trimmed to the end given by the
 * packet timestamps.
 */
#include "DecodedAudio.h"

#include "FFmpegError.h"
#include "FFmpegPointers.h"

#include <QFile>

#include <algorithm>
#include <cstdint>

namespace {

float sampleAt(const AVFrame* frame, int channel, int index, int channels) {
    const auto format = AVSampleFormat(frame->format);
    const bool planar = av_sample_fmt_is_planar(format);
    const uint8_t* data = frame->extended_data[planar ? channel : 0];
    // Planar formats keep one buffer per channel; packed ones interleave them in the first buffer,
    // so in stereo, frame 3 of channel 1 is at 3 * 2 + 1 = 7.
    const int at = planar ? index : index * channels + channel;
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_S16:
        return float(reinterpret_cast<const int16_t*>(data)[at]) / 32768.0f;
    case AV_SAMPLE_FMT_S32:
        return float(double(reinterpret_cast<const int32_t*>(data)[at]) / 2147483648.0);
    case AV_SAMPLE_FMT_FLT:
        return reinterpret_cast<const float*>(data)[at];
    default:
        // Other sample formats are refused, not misread as one of those above.
        throw FFmpegError("Reading decoded samples", AVERROR_PATCHWELCOME);
    }
}

} // namespace

DecodedAudio decodeWithFFmpeg(const QString& path) {
    AVFormatContext* opened = nullptr;
    checkFFmpeg(avformat_open_input(&opened, QFile::encodeName(path).constData(), nullptr, nullptr),
                "Opening");
    // Takes ownership only after opening succeeded; on failure avformat_open_input frees the
    // context itself.
    InputFormatPtr input(opened);
    checkFFmpeg(avformat_find_stream_info(input.get(), nullptr), "Reading stream info");
    const AVCodec* codec = nullptr;
    const int index = checkFFmpeg(
        av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0), "Finding audio");
    const AVStream* stream = input->streams[index];

    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    checkFFmpeg(avcodec_parameters_to_context(decoder.get(), stream->codecpar), "Configuring");
    // The decoder needs the unit of the packet timestamps to adjust them when it skips samples.
    decoder->pkt_timebase = stream->time_base;
    checkFFmpeg(avcodec_open2(decoder.get(), codec, nullptr), "Opening decoder");

    DecodedAudio audio;
    audio.codec = QString::fromLatin1(avcodec_get_name(stream->codecpar->codec_id));
    audio.profile = stream->codecpar->profile;
    audio.sampleRate = stream->codecpar->sample_rate;
    audio.channels = stream->codecpar->ch_layout.nb_channels;

    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    // The end of the last packet's duration: an edit list shortens that packet to the real end,
    // which the decoder itself does not apply.
    int64_t end = 0;
    // Empties the decoder until it wants more input or has ended. Doing so after each packet
    // leaves it ready to accept the next.
    const auto receive = [&] {
        for (;;) {
            const int result = avcodec_receive_frame(decoder.get(), frame.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return;
            checkFFmpeg(result, "Decoding");
            for (int i = 0; i < frame->nb_samples; ++i) {
                for (int c = 0; c < audio.channels; ++c)
                    audio.samples.push_back(sampleAt(frame.get(), c, i, audio.channels));
            }
        }
    };
    for (;;) {
        const int result = av_read_frame(input.get(), packet.get());
        if (result == AVERROR_EOF)
            break;
        checkFFmpeg(result, "Reading");
        if (packet->stream_index == index) {
            // Packets without a timestamp cannot move the end, and the maximum keeps it from going
            // back.
            if (packet->pts != AV_NOPTS_VALUE)
                end = std::max(end, packet->pts + packet->duration);
            checkFFmpeg(avcodec_send_packet(decoder.get(), packet.get()), "Decoding");
            receive();
        }
        av_packet_unref(packet.get());
    }
    // A null packet starts draining: the decoder gives out its delayed frames and then reports the
    // end.
    checkFFmpeg(avcodec_send_packet(decoder.get(), nullptr), "Decoding");
    receive();

    audio.frames = qint64(audio.samples.size()) / std::max(audio.channels, 1);
    // Converts the end to frames: 90000 in units of 1/90000 s is 44100 frames at 44100 Hz. It only
    // ever shortens; with no usable timestamps it stays 0 and everything decoded is kept.
    const int64_t limit = av_rescale_q(end, stream->time_base, AVRational{1, audio.sampleRate});
    if (limit > 0 && limit < audio.frames) {
        audio.frames = limit;
        audio.samples.resize(std::size_t(limit) * std::size_t(audio.channels));
    }
    return audio;
}
