#pragma once

#include "OpusFilePtr.h"
#include "PCMStream.h"

// Decodes an Ogg Opus file over a range through opusfile, at 48 kHz in the file's channel count,
// in chunks of at most 4,096 frames.
class OpusPCMStream : public PCMStream {
public:
    // rate must be 48,000 and channels the file's own (unsupported otherwise: conversion is the
    // resampler's work). corrupt when the file does not open or the seek to the start fails.
    OpusPCMStream(const QString& url, const AudioRange& range, double rate, int channels,
                  std::stop_token stop);

    double rate() const override { return m_rate; }
    int channels() const override { return m_channels; }
    // corrupt on a read error, or when the file ends more than one frame before the range does.
    std::optional<std::vector<float>> next() override;

private:
    double m_rate;
    int m_channels;
    std::stop_token m_stop;
    OpusFilePtr m_opus;
    qint64 m_remaining = 0; // 48 kHz frames still to read
};
