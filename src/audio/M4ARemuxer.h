#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>
#include <utility>

extern "C" {
#include <libavcodec/codec_id.h>
}

struct AVFormatContext;

// Writes one stream of an opened input into a new M4A file by copying its packets unchanged.
// The packets keep their timestamps (less a start offset), so an encoder's priming stays in the
// edit list and the copy decodes to the same length as its source.
class M4ARemuxer {
public:
    explicit M4ARemuxer(QString destination) : m_destination(std::move(destination)) {}

    // An iTunes item, under the muxer's metadata key ("title", "artist", "album", "date",
    // "genre", "track").
    void setItem(const char* key, const QString& value);
    // A picture for the covr item; the muxer carries JPEG and PNG.
    void setCover(const QByteArray& picture, AVCodecID codec, QSize size);

    // Copies the input's stream `streamIndex` with `startOffset` (in the stream's time base)
    // moved to zero. Returns the end of the last packet in the same units, after the shift.
    // Throws AudioError diskFull when the volume has no room left, FFmpegError for any other
    // failure; the destination may then hold a partial file.
    int64_t copy(AVFormatContext& input, int streamIndex, int64_t startOffset) const;

private:
    int64_t copyPackets(AVFormatContext& input, int streamIndex, int64_t startOffset) const;

    QString m_destination;
    QList<std::pair<const char*, QByteArray>> m_items;
    struct Cover {
        QByteArray picture;
        AVCodecID codec;
        QSize size;
    };
    std::optional<Cover> m_cover;
};
