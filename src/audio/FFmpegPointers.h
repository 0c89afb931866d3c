/*
 * Pairs FFmpeg types with stateless deleters and unique_ptr aliases, so choosing an alias chooses
 * how the object is released. AVFormatContext has two, one for demuxing and one for muxing, and
 * they must not be swapped because each kind is closed differently.
 */
#pragma once

// Owners for FFmpeg objects, so that every path out of a function frees what it opened.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

#include <memory>

struct IOContextCloser {
    void operator()(AVIOContext* context) const { avio_closep(&context); }
};
// A pb the caller supplied before opening is not closed here; it needs an owner of its own that
// outlives this context.
struct InputFormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct OutputFormatCloser {
    void operator()(AVFormatContext* context) const {
        // The file goes first, while the context still holds the pointer to it. Formats flagged
        // AVFMT_NOFILE do not use pb for a file, so it is left alone.
        if (context && context->pb && !(context->oformat->flags & AVFMT_NOFILE))
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
struct CodecContextFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct ParserCloser {
    void operator()(AVCodecParserContext* parser) const { av_parser_close(parser); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ResamplerFreer {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct AudioFifoFreer {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};

using IOContextPtr = std::unique_ptr<AVIOContext, IOContextCloser>;
using InputFormatPtr = std::unique_ptr<AVFormatContext, InputFormatCloser>;
using OutputFormatPtr = std::unique_ptr<AVFormatContext, OutputFormatCloser>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFreer>;
using ParserPtr = std::unique_ptr<AVCodecParserContext, ParserCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerFreer>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoFreer>;
