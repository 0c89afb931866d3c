/*
 * Opens the file with the demuxer and copies out the bytes of the first attached-picture stream
 * that has any, so the result stays valid after the input closes.
 */
#include "EmbeddedArtwork.h"

#include "FFmpegInput.h"

std::optional<QByteArray> EmbeddedArtwork::firstPicture(const QString& path) {
    const FFmpegInput input(path);
    const AVFormatContext& context = *input.context();
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        const AVStream& stream = *context.streams[i];
        if ((stream.disposition & AV_DISPOSITION_ATTACHED_PIC) && stream.attached_pic.size > 0)
            return QByteArray(reinterpret_cast<const char*>(stream.attached_pic.data),
                              stream.attached_pic.size);
    }
    return std::nullopt;
}
