#pragma once

#include <QString>

#include <vector>

// A whole audio file decoded straight through FFmpeg, independent of the project's own decoders.
struct DecodedAudio {
    QString codec;     // FFmpeg's codec name: "mp3", "aac", "pcm_s16le", ...
    int profile = -99; // FFmpeg's profile number (FF_PROFILE_UNKNOWN when there is none)
    int sampleRate = 0;
    int channels = 0;
    qint64 frames = 0;
    std::vector<float> samples; // interleaved; integer formats scaled by 2^(bits-1)
};

// Decodes the first audio stream, honouring the encoder delay and padding that the container or
// the stream signals (LAME's header, an edit list). Throws FFmpegError.
DecodedAudio decodeWithFFmpeg(const QString& path);
