#pragma once

#include "AudioEncoder.h"
#include "FileDescriptor.h"
#include "LamePointer.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

struct ConversionRecipe;
struct MusicTags;

// MP3 through LAME: an ID3v2 tag with UTF-16 text frames and the cover, the audio, and the
// Xing/LAME information frame written back over its placeholder once the length is known.
class LameEncoder final : public AudioEncoder {
public:
    // Creates or empties the file at url, owner-only. Throws AudioError encode, diskFull,
    // metadata or invalidSettings, or a PlatformError when the file cannot be written.
    LameEncoder(const QString& url, double rate, int channels, const ConversionRecipe& recipe,
                const MusicTags& tags, const std::optional<QByteArray>& cover);

    void write(std::span<const float> samples) override;
    void finish() override;

    // Where the information frame's placeholder starts; the audio frames follow it. Only that
    // frame is written again once the audio is complete.
    qint64 framesStart() const { return m_framesStart; }
    // The sample frames LAME puts before the audio, which a decoder drops.
    int encoderDelay() const { return lame_get_encoder_delay(m_lame.get()); }

    // Called after each write of audio frames with the end of the audio bytes written so far
    // and the count of sample frames taken in so far, and once more with `complete` after the
    // last frames (before the trailing tag and the information frame are written).
    using Watch = std::function<void(qint64 audioEnd, qint64 framesIn, bool complete)>;
    void watch(Watch watch) { m_watch = std::move(watch); }

private:
    void writeBytes(const unsigned char* data, qint64 size);

    LamePtr m_lame;
    QString m_path;
    FileDescriptor m_file;
    int m_channels;
    bool m_finished = false;
    qint64 m_framesStart = 0;
    qint64 m_audioEnd = 0;
    qint64 m_framesIn = 0;
    Watch m_watch;
    // Kept between blocks: zeroing a fresh one for every block costs the encoder thread time.
    std::vector<unsigned char> m_buffer;
};
