/*
 * Opens the file with libavformat, picks an audio stream and feeds its packets to the decoder,
 * emptying the decoder after each one and once more at the end.
 */
#include "BareDecode.h"

#include "FFmpegError.h"
#include "FFmpegPointers.h"

#include <QFile>

qint64 bareFFmpegDecode(const QString& path) {
    AVFormatContext* raw = nullptr;
    checkFFmpeg(avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr),
                "open");
    // Wrapped only after the open succeeded: on failure FFmpeg frees the context itself. From here
    // raw is just a borrowed alias.
    const InputFormatPtr context(raw);
    checkFFmpeg(avformat_find_stream_info(raw, nullptr), "stream info");
    const AVCodec* codec = nullptr;
    const int index = checkFFmpeg(av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0),
                                  "audio stream");
    if (codec->id == AV_CODEC_ID_OPUS)
        codec = avcodec_find_decoder_by_name("libopus");
    const CodecContextPtr decoder(avcodec_alloc_context3(codec));
    checkFFmpeg(avcodec_parameters_to_context(decoder.get(), raw->streams[index]->codecpar),
                "parameters");
    decoder->pkt_timebase = raw->streams[index]->time_base;
    checkFFmpeg(avcodec_open2(decoder.get(), codec, nullptr), "decoder");
    const PacketPtr packet(av_packet_alloc());
    const FramePtr frame(av_frame_alloc());
    qint64 frames = 0;
    const auto drain = [&] {
        // A negative result ends the loop: EAGAIN when the decoder wants another packet, end of
        // file after the flush.
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            frames += frame->nb_samples;
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(raw, packet.get()) >= 0) {
        if (packet->stream_index == index)
            checkFFmpeg(avcodec_send_packet(decoder.get(), packet.get()), "decode");
        av_packet_unref(packet.get());
        drain();
    }
    // The null packet starts draining, so frames the decoder still holds back are counted too.
    avcodec_send_packet(decoder.get(), nullptr);
    drain();
    return frames;
}
