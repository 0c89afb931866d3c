#include "MetadataService.h"

#include "AudioError.h"
#include "EmbeddedArtwork.h"
#include "PlatformError.h"
#include "PngOrientation.h"
#include "UuidText.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QUuid>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace {

constexpr qint64 maxPictureBytes = 10'000'000;
constexpr int maxPictureSide = 16384;
constexpr int coverSide = 512;
constexpr int jpegQualities[] = {80, 60, 40};
// Room for the largest picture allowed, decoded at 32 bits a pixel.
constexpr int decodeLimitMegabytes = maxPictureSide / 1024 * maxPictureSide / 1024 * 4;

const std::pair<const char*, QString MusicTags::*> tagFields[] = {
    {"title", &MusicTags::title}, {"artist", &MusicTags::artist}, {"album", &MusicTags::album},
    {"year", &MusicTags::year},   {"genre", &MusicTags::genre},   {"track", &MusicTags::track}};

[[noreturn]] void fail() {
    throw AudioError(AudioError::Code::metadata);
}

// The size of a regular file; none for anything else. A failing stat throws its error.
std::optional<qint64> regularFileSize(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        throw PlatformError::fromErrno(QStringLiteral("Reading the size of %1").arg(path), errno);
    if (!S_ISREG(info.st_mode))
        return std::nullopt;
    return qint64(info.st_size);
}

QSize thumbnailSize(QSize size) {
    const int longer = std::max(size.width(), size.height());
    if (longer <= coverSide)
        return size;
    const auto scaled = [longer](int side) {
        return std::max(1, int((qint64(side) * coverSide + longer / 2) / longer));
    };
    return {scaled(size.width()), scaled(size.height())};
}

// The picture as an upright JPEG of at most 512 pixels a side and at most the cover size,
// trying the qualities in turn. The size is read from the header before anything is decoded.
QByteArray coverJpeg(QImageReader& reader) {
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(decodeLimitMegabytes);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() < 1 || size.height() < 1 || size.width() > maxPictureSide ||
        size.height() > maxPictureSide)
        fail();
    const QImageIOHandler::Transformations pngTurn =
        reader.format() == "png" && reader.transformation() == QImageIOHandler::TransformationNone
            ? pngOrientation(*reader.device())
            : QImageIOHandler::TransformationNone;
    reader.setScaledSize(thumbnailSize(size));
    QImage image;
    if (!reader.read(&image))
        fail();
    image = upright(image, pngTurn);
    // Only the pixels: the writer would carry the picture's text chunks over as JPEG comments.
    QImage pixels(image.constBits(), image.width(), image.height(), image.bytesPerLine(),
                  image.format());
    pixels.setColorTable(image.colorTable());
    for (const int quality : jpegQualities) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(quality);
        if (!writer.write(pixels))
            fail();
        if (jpeg.size() <= ResolvedMetadata::maxCoverBytes)
            return jpeg;
    }
    fail();
}

// JPEG and PNG go into both lossy formats; ID3 also carries GIF.
bool outputCarries(OutputFormat format, const QByteArray& picture) {
    QBuffer buffer;
    buffer.setData(picture);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray type = QImageReader::imageFormat(&buffer);
    return type == "jpeg" || type == "png" || (type == "gif" && format == OutputFormat::mp3);
}

// Artwork the output cannot carry as it is gets the treatment of a picked cover; when even that
// fails the output simply has no cover, so that a common file still converts.
std::optional<QByteArray> usableArtwork(const QByteArray& picture, OutputFormat format) {
    if (picture.size() <= ResolvedMetadata::maxCoverBytes && outputCarries(format, picture))
        return picture;
    if (picture.size() > maxPictureBytes)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(picture);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    try {
        return coverJpeg(reader);
    } catch (const AudioError&) {
        return std::nullopt;
    }
}

} // namespace

QCoro::Task<QString> MetadataService::importCover(QUrl url) {
    return m_executor.run([this, url] { return importCoverNow(url); });
}

QCoro::Task<ResolvedMetadata> MetadataService::resolve(MediaSource source,
                                                       ConversionRecipe recipe) {
    return m_executor.run([this, source, recipe] { return resolveNow(source, recipe); });
}

QString MetadataService::importCoverNow(const QUrl& url) const {
    if (!url.isLocalFile())
        fail();
    const QString path = url.toLocalFile();
    const std::optional<qint64> size = regularFileSize(path);
    if (!size || *size > maxPictureBytes)
        fail();
    QImageReader reader(path);
    const QByteArray jpeg = coverJpeg(reader);
    const QString name =
        QStringLiteral("cover-") + uuidText(QUuid::createUuid()) + QStringLiteral(".jpg");
    m_workspace.fileSystem().writeAtomically(QDir(m_workspace.sources()).filePath(name), jpeg);
    return name;
}

ResolvedMetadata MetadataService::resolveNow(const MediaSource& source,
                                             const ConversionRecipe& recipe) const {
    ResolvedMetadata result;
    if (recipe.preserveTags)
        result.tags = source.tags;
    for (const auto& [name, member] : tagFields) {
        QString& value = result.tags.*member;
        if (!(recipe.tags.*member).isEmpty())
            value = recipe.tags.*member;
        if (recipe.tagEdits) {
            const auto edit = recipe.tagEdits->constFind(QLatin1String(name));
            if (edit != recipe.tagEdits->cend()) {
                switch (edit->mode) {
                case TagEdit::Mode::keep:
                    break;
                case TagEdit::Mode::apply:
                    value = edit->value;
                    break;
                case TagEdit::Mode::clear:
                    value.clear();
                    break;
                }
            }
        }
        if (value.toUtf8().size() > ResolvedMetadata::maxTagBytes)
            fail();
    }
    result.cover = cover(source, recipe);
    return result;
}

std::optional<QByteArray> MetadataService::cover(const MediaSource& source,
                                                 const ConversionRecipe& recipe) const {
    if (recipe.removeCover.value_or(false))
        return std::nullopt;
    if (recipe.coverFile) {
        const QString& name = *recipe.coverFile;
        // Only a file directly in the source folder; nothing is read for any other name.
        if (!Workspace::isBareName(name))
            fail();
        const QString path = QDir(m_workspace.sources()).filePath(name);
        const std::optional<qint64> size = regularFileSize(path);
        if (!size || *size > ResolvedMetadata::maxCoverBytes)
            fail();
        return m_workspace.fileSystem().readAll(path);
    }
    if (recipe.preserveTags && !source.isOpus) {
        const std::optional<QByteArray> picture =
            EmbeddedArtwork::firstPicture(m_workspace.sourceURL(source));
        return picture ? usableArtwork(*picture, recipe.format) : std::nullopt;
    }
    return std::nullopt;
}
