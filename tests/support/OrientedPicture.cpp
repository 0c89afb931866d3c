/*
 * Builds a small EXIF block and splices it into a copy of the picture, after the start marker of a
 * JPEG or the header chunk of a PNG. The image data is copied as it is, not encoded again.
 */
#include "OrientedPicture.h"

#include <QtEndian>

#include <stdexcept>

namespace {

// A big-endian TIFF block with one entry, the orientation.
QByteArray exifBlock(quint16 orientation) {
    // The length is passed because the literal holds zero bytes; without it the array would end
    // after "MM".
    QByteArray tiff("MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 18);
    tiff += char(orientation >> 8);
    tiff += char(orientation & 0xFF);
    // Two zeros pad the value to its four-byte field and four say that no further directory
    // follows.
    tiff += QByteArray(6, '\0');
    return tiff;
}

QByteArray bigEndian32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

quint32 pngCrc(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // This CRC is reflected, so bytes enter at the low end and the register shifts right.
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace

QByteArray withOrientation(const QByteArray& picture, quint16 orientation) {
    const QByteArray tiff = exifBlock(orientation);
    if (picture.startsWith("\xFF\xD8")) {
        const QByteArray exif = QByteArray("Exif\0\0", 6) + tiff;
        QByteArray segment("\xFF\xE1");
        // The length counts its own two bytes but not the marker: 6 + 26 bytes of EXIF give 34.
        segment += char((exif.size() + 2) >> 8);
        segment += char((exif.size() + 2) & 0xFF);
        return picture.left(2) + segment + exif + picture.mid(2);
    }
    if (picture.startsWith("\x89PNG\r\n\x1A\n")) {
        // The signature and the IHDR chunk (length, type, 13 bytes, CRC) come first.
        const qsizetype afterHeader = 8 + 4 + 4 + 13 + 4;
        const QByteArray body = "eXIf" + tiff;
        // The chunk's length covers the data alone, while its CRC covers the type as well.
        const QByteArray chunk =
            bigEndian32(quint32(tiff.size())) + body + bigEndian32(pngCrc(body));
        return picture.left(afterHeader) + chunk + picture.mid(afterHeader);
    }
    throw std::invalid_argument("neither a JPEG nor a PNG");
}
