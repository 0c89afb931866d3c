#include "MediaFileTypes.h"

#include <QImageReader>

namespace {

const QStringList audio =
    QStringLiteral("mp3 m4a m4b aac wav aif aiff aifc caf flac ogg oga opus mka weba wma ac3 amr "
                   "ape wv")
        .split(u' ');

// No .ogv: Ogg is read as Opus only, and Ogg video mostly carries Vorbis.
const QStringList video =
    QStringLiteral("mp4 m4v mov mkv webm avi mpg mpeg ts m2ts mts 3gp 3g2 wmv flv").split(u' ');

} // namespace

QStringList MediaFileTypes::extensions() {
    return audio + video;
}

QStringList MediaFileTypes::videoExtensions() {
    return video;
}

QStringList MediaFileTypes::imageExtensions() {
    QStringList extensions;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        extensions.append(QString::fromLatin1(format).toLower());
    extensions.removeDuplicates();
    return extensions;
}

QString MediaFileTypes::nameFilter(const QString& title, const QStringList& extensions) {
    // Some pickers match names case by case, and cameras name their files "CLIP0001.MOV".
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    return title + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QString MediaFileTypes::anyFileFilter(const QString& title) {
    return title + QStringLiteral(" (*)");
}
