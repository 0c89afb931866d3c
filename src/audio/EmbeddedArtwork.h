#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The pictures a media file carries in its tags (ID3 APIC frames, MP4 covr items, FLAC and
// Vorbis picture blocks), as the demuxer exposes them: attached-picture streams in file order.
class EmbeddedArtwork {
public:
    // The first picture that has data; none when the file holds no such picture. A file that
    // cannot be opened throws FFmpegError.
    static std::optional<QByteArray> firstPicture(const QString& path);
};
