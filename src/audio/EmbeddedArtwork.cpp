#include "EmbeddedArtwork.h"

#include "FFmpegError.h"
#include "FFmpegPointers.h"

#include <QFile>

std::optional<QByteArray> EmbeddedArtwork::firstPicture(const QString& path) {
    AVFormatContext* opened = nullptr;
    checkFFmpeg(avformat_open_input(&opened, QFile::encodeName(path).constData(), nullptr, nullptr),
                "Opening the file");
    const InputFormatPtr input(opened);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream& stream = *input->streams[i];
        if ((stream.disposition & AV_DISPOSITION_ATTACHED_PIC) && stream.attached_pic.size > 0)
            return QByteArray(reinterpret_cast<const char*>(stream.attached_pic.data),
                              stream.attached_pic.size);
    }
    return std::nullopt;
}
