#include "M4ATagWriter.h"

#include "AudioError.h"
#include "CancellationError.h"
#include "FFmpegError.h"
#include "FFmpegInput.h"
#include "M4ARemuxer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cerrno>
#include <cstdio>

namespace {

[[noreturn]] void fail() {
    throw AudioError(AudioError::Code::metadata);
}

// The number before the first "/" (empty pieces dropped), read as an unsigned decimal: "7/12"
// gives 7, "/3" gives 3, "+7" gives 7 and "000012" gives 12.
quint16 trackNumber(const QString& text) {
    const QStringList pieces = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringView digits = pieces.isEmpty() ? QStringView() : QStringView(pieces.first());
    if (digits.startsWith(QLatin1Char('+')))
        digits = digits.mid(1);
    if (digits.isEmpty())
        fail();
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            fail();
    }
    bool ok = false;
    const uint number = digits.toUInt(&ok);
    if (!ok || number > 0xFFFF)
        fail();
    return quint16(number);
}

// The muxer carries JPEG and PNG pictures and needs their size.
void setCover(M4ARemuxer& remuxer, const QByteArray& picture) {
    QBuffer buffer;
    buffer.setData(picture);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    const QSize size = reader.size();
    if (!size.isValid() || (format != "jpeg" && format != "png"))
        fail();
    remuxer.setCover(picture, format == "png" ? AV_CODEC_ID_PNG : AV_CODEC_ID_MJPEG, size);
}

FFmpegInput openM4A(const QString& file) {
    try {
        return FFmpegInput(file);
    } catch (const FFmpegError&) {
        fail();
    }
}

// Removes the companion file on every way out; after a successful replace it is gone already.
struct CompanionRemover {
    QString path;
    ~CompanionRemover() { QFile::remove(path); }
};

} // namespace

void M4ATagWriter::writeM4ATags(const QString& file, const ResolvedMetadata& metadata,
                                const std::stop_token& cancel) {
    const QFileInfo info(file);
    const QString companion =
        info.dir().filePath(info.completeBaseName() + QStringLiteral(".tags.m4a"));

    M4ARemuxer remuxer(companion);
    const MusicTags& tags = metadata.tags;
    const std::pair<const char*, const QString*> texts[] = {{"title", &tags.title},
                                                            {"artist", &tags.artist},
                                                            {"album", &tags.album},
                                                            {"date", &tags.year},
                                                            {"genre", &tags.genre}};
    for (const auto& [key, value] : texts) {
        if (!value->isEmpty())
            remuxer.setItem(key, *value);
    }
    // The muxer writes the number alone (the total stays 0) and leaves a number of 0 out.
    if (!tags.track.isEmpty())
        remuxer.setItem("track", QString::number(trackNumber(tags.track)));
    if (metadata.cover)
        setCover(remuxer, *metadata.cover);

    const FFmpegInput input = openM4A(file);
    if (input.audioStreams().empty())
        fail();
    const CompanionRemover remover{companion};
    bool copied = true;
    try {
        remuxer.copy(*input.context(), input.audioStreams().front()->index, 0);
    } catch (const FFmpegError&) {
        copied = false;
    }
    // A cancellation wins over whatever the copy did.
    throwIfCancelled(cancel);
    if (!copied)
        fail();
    if (std::rename(QFile::encodeName(companion).constData(), QFile::encodeName(file).constData()))
        throw PlatformError::fromErrno(QStringLiteral("Replacing the M4A file"), errno);
}
