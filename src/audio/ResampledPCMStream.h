#pragma once

#include "FFmpegPointers.h"
#include "PCMStream.h"

// Converts another stream's rate and channel count with libswresample's SoX resampler at its
// highest precision. Mono becomes stereo by copying the channel at unity gain; stereo becomes
// mono by averaging. It returns exactly the frame target, the nearest integer of rate x
// duration, or up to 2 frames fewer, in chunks of at most 4,096 frames, and never reads the
// source beyond what that target needs.
class ResampledPCMStream : public PCMStream {
public:
    // Owns source from now on. duration is the length in seconds of the stretch the source
    // covers. unsupported when the conversion cannot be set up.
    ResampledPCMStream(std::unique_ptr<PCMStream> source, double rate, int channels,
                       double duration, std::stop_token stop);

    double rate() const override { return m_rate; }
    int channels() const override { return m_channels; }
    // The source's errors pass unchanged; validation when the conversion ends more than 2 frames
    // short of the target.
    std::optional<std::vector<float>> next() override;

private:
    // Converts the next source chunk, or once the source has ended, drains the resampler.
    void pump();
    // Appends the frames converted from input to m_converted; returns their count.
    int convert(const uint8_t** input, int frames);

    std::unique_ptr<PCMStream> m_source;
    double m_rate;
    int m_channels;
    std::stop_token m_stop;
    ResamplerPtr m_resampler;
    qint64 m_remaining = 0;         // output frames still allowed
    std::vector<float> m_converted; // converted samples not yet returned
    bool m_sourceEnded = false;
    bool m_drained = false;
};
