#pragma once

#include "AudioEncoder.h"

#include <QString>

#include <memory>

struct ConversionRecipe;

// M4A (AAC-LC), WAV and AIFF through FFmpeg. WAV holds little-endian and AIFF big-endian signed
// integer samples of the recipe's bit depth; no tags and no writer signature go into any of them.
class NativeEncoder final : public AudioEncoder {
public:
    // Creates or empties the file at url. Throws AudioError invalidSettings for a format or bit
    // depth it does not write, or an FFmpegError when the encoder or the file cannot be opened.
    NativeEncoder(const QString& url, double rate, int channels, const ConversionRecipe& recipe);
    ~NativeEncoder() override;

    void write(std::span<const float> samples) override;
    void finish() override;

private:
    class Writer;

    std::unique_ptr<Writer> m_file; // cleared by finish()
    int m_channels;
};
