#pragma once

#include "AudioRange.h"
#include "MediaSource.h"

#include <QString>

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

// The decoder seam: hands out the samples of one stretch of a media file as chunks of
// interleaved 32-bit floats. A chunk is never empty and holds whole frames; samples are as
// decoded or converted, with no gain, clamping or dithering. A stream is read once, by one
// thread, from its start to its end or its first error, and then dropped. Every next() first
// throws CancellationError when the stop token given at construction has been triggered.
class PCMStream {
public:
    virtual ~PCMStream() = default;

    virtual double rate() const = 0;
    virtual int channels() const = 0;

    // The next chunk, or nothing at the end of the stretch.
    virtual std::optional<std::vector<float>> next() = 0;
};

// Opens the decoder for one track of a probed source over range (opusfile for Ogg Opus, FFmpeg
// otherwise) in the track's own format, wrapped in a resampler when rate or channels differ
// from the track's. Throws AudioError noAudio when track is not one of the source's tracks.
std::unique_ptr<PCMStream> makeStream(const QString& url, const MediaSource& source,
                                      const AudioRange& range, double rate, int channels,
                                      qint64 track, std::stop_token stop);
