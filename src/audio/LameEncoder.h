#pragma once

#include "AudioEncoder.h"
#include "LamePointer.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

struct ConversionRecipe;
struct MusicTags;

// MP3 through LAME: an ID3v2 tag with UTF-16 text frames and the cover, the audio, and the
// Xing/LAME information frame written back over its placeholder once the length is known.
class LameEncoder final : public AudioEncoder {
public:
    // Creates or empties the file at url. Throws AudioError encode, diskFull, metadata or
    // invalidSettings, or a PlatformError when the file cannot be opened or written.
    LameEncoder(const QString& url, double rate, int channels, const ConversionRecipe& recipe,
                const MusicTags& tags, const std::optional<QByteArray>& cover);

    void write(std::span<const float> samples) override;
    void finish() override;

private:
    void writeBytes(const unsigned char* data, qint64 size);

    LamePtr m_lame;
    QFile m_file;
    int m_channels;
    bool m_finished = false;
};
