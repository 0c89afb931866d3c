#pragma once

#include <span>

// Writes the finished audio of one output file. An encoder owns its open output file from
// construction on and is used once: any number of write() calls, then finish().
class AudioEncoder {
public:
    virtual ~AudioEncoder() = default;
    AudioEncoder(const AudioEncoder&) = delete;
    AudioEncoder& operator=(const AudioEncoder&) = delete;

    // Interleaved samples holding whole frames at the encoder's rate and channel count.
    // Throws AudioError encode once the encoder has finished.
    virtual void write(std::span<const float> samples) = 0;

    // Completes and closes the output file; a second call does nothing.
    virtual void finish() = 0;

protected:
    AudioEncoder() = default;
};
