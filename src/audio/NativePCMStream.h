#pragma once

#include "FFmpegInput.h"
#include "PCMStream.h"

// Decodes one audio track of any file FFmpeg reads over a range of it, in the track's own rate
// and channel count. The first frame returned is the one nearest the range start and the last
// the one before its end, whatever the codec's priming, padding or first timestamp; a range
// reaching past the end of the track ends quietly at the track's end.
class NativePCMStream : public PCMStream {
public:
    // trackIndex counts the file's audio tracks from 0 (noAudio when there is no such track);
    // rate and channels must be the track's own (unsupported otherwise: conversion is the
    // resampler's work). Errors opening the file are FFmpeg's own.
    NativePCMStream(const QString& url, qint64 trackIndex, const AudioRange& range, double rate,
                    int channels, std::stop_token stop);

    double rate() const override { return m_rate; }
    int channels() const override { return m_channels; }
    std::optional<std::vector<float>> next() override;

private:
    void feedDecoder();
    std::optional<std::vector<float>> takeFrame();
    std::vector<float> interleave(const AVFrame& frame, qint64 from, qint64 to);

    double m_rate;
    int m_channels;
    std::stop_token m_stop;
    FFmpegInput m_input;
    AVStream* m_stream = nullptr;
    CodecContextPtr m_decoder;
    PacketPtr m_packet;
    FramePtr m_frame;
    ResamplerPtr m_converter; // decoded sample format to interleaved float
    int m_converterFormat = AV_SAMPLE_FMT_NONE;
    int64_t m_trackStart = 0; // the track's first timestamp, in the stream's time base
    qint64 m_slack = 1;       // frames one tick of the stream's time base may be off by
    qint64 m_first = 0;       // wanted frames [m_first, m_end), counted from the track's start
    qint64 m_end = 0;
    qint64 m_seekFrame = 0;
    std::optional<qint64> m_position; // frame position of the next decoded sample
    bool m_finished = false;
};
