#pragma once

#include "GrowingMp3Decoder.h"
#include "MediaSource.h"
#include "OutputMeasurement.h"

#include <memory>
#include <optional>

class LameEncoder;

// Validation's decode of an MP3 file, feeding its loudness measurement when asked to, run while
// LameEncoder writes the file, so that little of it is left once the last frame is written.
// The finished file's head decides whether it stands for the decode of the finished file.
class StreamedOutputCheck {
public:
    // Follows `encoder` from its first frame on; it must not write after this is gone.
    StreamedOutputCheck(LameEncoder& encoder, const QString& url, double rate, int channels,
                        bool measure);

    // Once the encoder finished and the file passed OutputValidator::inspect as `verified`: the
    // sample frames decoded, with each block checked as OutputValidator::decode checks it, when
    // the finished file's head starts and ends its audio where this decode did; nothing when
    // the file must be decoded again.
    std::optional<qint64> decodedFrames(const MediaSource& verified);

    // The measurement's reading, when it was asked for and decodedFrames() gave a count.
    LoudnessReading reading() { return m_measurement->reading(); }

private:
    QString m_url;
    double m_rate;
    qint64 m_skip;
    std::optional<OutputMeasurement> m_measurement;
    std::unique_ptr<GrowingMp3Decoder> m_decoder; // after the measurement it feeds
};
