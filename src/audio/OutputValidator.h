#pragma once

#include "MediaSource.h"
#include "OutputFormat.h"

#include <QString>

#include <functional>
#include <span>
#include <stop_token>

// Proves that a written file is what the job asked for before it may enter the library: probed
// like a new import, compared with the expectations, then decoded whole once more.
class OutputValidator {
public:
    // Returns the probed file. Throws AudioError validation for every failed expectation; errors
    // of the probe and of decoding pass on unchanged.
    static MediaSource validate(const QString& url, OutputFormat format, double duration,
                                double rate, int channels, const std::stop_token& stop);

    // The two halves of validate(), for a caller that starts other work on the probed file
    // before the decode has passed: the probe and its comparisons, then the whole decode. Each
    // decoded block that passed its checks goes on to `consume`, when given, so other work on
    // the file's samples needs no decode of its own; its verdict still waits for the decode's.
    static MediaSource inspect(const QString& url, OutputFormat format, double duration,
                               double rate, int channels);
    static void decode(const QString& url, const MediaSource& probed, OutputFormat format,
                       double duration, double rate, int channels, const std::stop_token& stop,
                       const std::function<void(std::span<const float>)>& consume = {});

    // The checks decode() makes, for a decode of the file made elsewhere: each decoded block,
    // then the count of sample frames decoded. Both throw AudioError validation.
    static void checkBlock(std::span<const float> block);
    static void checkLength(qint64 frames, OutputFormat format, double duration, double rate);

    // The largest difference from the expected length that still passes, in seconds.
    static double tolerance(OutputFormat format, double rate);
};
