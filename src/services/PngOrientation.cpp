/*
 * Finds the turn and mirroring that a PNG's EXIF chunk asks for, and applies such a turn to an
 * image. pngOrientation notes the device's position, findOrientation hops from one chunk header to
 * the next, TiffBlock reads the tag from the chunk's bytes and fromExif maps its value to Qt's
 * flags. Input that is cut short or malformed ends in TransformationNone, not in an error. upright
 * works on its own, on flags from any reader.
 */
#include "PngOrientation.h"

#include <QIODevice>
#include <QTransform>
#include <QtEndian>

namespace {

constexpr quint16 orientationTag = 0x0112;
constexpr quint16 shortType = 3;
// An EXIF block beyond this is taken for damage, not read.
constexpr quint32 largestExif = 1 << 20;

// The first two bytes give the byte order, and offsets count from the start of the block. read16
// and read32 check no bounds, so their callers must.
class TiffBlock {
public:
    explicit TiffBlock(QByteArray bytes)
        : m_bytes(std::move(bytes)), m_bigEndian(m_bytes.startsWith("MM")) {}

    // The size test comes first so that read16(2) stays inside the block. orientation() relies on
    // this having returned true.
    bool valid() const {
        return m_bytes.size() >= 8 && (m_bigEndian || m_bytes.startsWith("II")) && read16(2) == 42;
    }
    // The first directory's orientation, 0 when it has none.
    quint16 orientation() const {
        const quint32 directory = read32(4);
        // Subtracting from the size avoids the wrap that directory + 2 could have, and valid() has
        // ensured at least 8 bytes. In an 8-byte block the largest offset let through is 6, whose
        // count fills bytes 6 and 7.
        if (directory > quint32(m_bytes.size()) - 2)
            return 0;
        const quint16 entries = read16(directory);
        // Entries are 12 bytes long and follow the 2-byte count: a directory at 8 has them at 10,
        // 22, 34. The count comes from the file, so the block's size bounds the loop too.
        for (quint32 entry = directory + 2, index = 0;
             index < entries && entry + 12 <= quint32(m_bytes.size()); ++index, entry += 12) {
            // A single short lies in the first two bytes of the entry's value field, at offset 8,
            // in either byte order.
            if (read16(entry) == orientationTag && read16(entry + 2) == shortType)
                return read16(entry + 8);
        }
        return 0;
    }

private:
    quint16 read16(quint32 at) const {
        const char* bytes = m_bytes.constData() + at;
        return m_bigEndian ? qFromBigEndian<quint16>(bytes) : qFromLittleEndian<quint16>(bytes);
    }
    quint32 read32(quint32 at) const {
        const char* bytes = m_bytes.constData() + at;
        return m_bigEndian ? qFromBigEndian<quint32>(bytes) : qFromLittleEndian<quint32>(bytes);
    }

    QByteArray m_bytes;
    bool m_bigEndian;
};

// Values outside 2 to 8, among them the 0 that orientation() returns for a missing tag, leave the
// picture as it is.
QImageIOHandler::Transformations fromExif(quint16 orientation) {
    using T = QImageIOHandler::Transformation;
    switch (orientation) {
    case 2:
        return T::TransformationMirror;
    case 3:
        return T::TransformationRotate180;
    case 4:
        return T::TransformationFlip;
    case 5:
        return T::TransformationFlipAndRotate90;
    case 6:
        return T::TransformationRotate90;
    case 7:
        return T::TransformationMirrorAndRotate90;
    case 8:
        return T::TransformationRotate270;
    default:
        return T::TransformationNone;
    }
}

QImageIOHandler::Transformations findOrientation(QIODevice& device) {
    if (!device.seek(0) || device.read(8) != QByteArray("\x89PNG\r\n\x1A\n", 8))
        return QImageIOHandler::TransformationNone;
    for (qint64 at = 8;;) {
        const QByteArray header = device.read(8);
        if (header.size() != 8)
            return QImageIOHandler::TransformationNone;
        const quint32 length = qFromBigEndian<quint32>(header.constData());
        const QByteArray type = header.mid(4);
        if (type == "IEND")
            return QImageIOHandler::TransformationNone;
        if (type == "eXIf") {
            if (length > largestExif)
                return QImageIOHandler::TransformationNone;
            // The read may return fewer bytes than the chunk claims; TiffBlock checks against what
            // really arrived.
            const TiffBlock exif(device.read(length));
            return exif.valid() ? fromExif(exif.orientation())
                                : QImageIOHandler::TransformationNone;
        }
        // A 13-byte chunk at 8 puts the next header at 8 + 12 + 13 = 33. The sum is 64-bit, so a
        // huge length cannot wrap back to an earlier chunk.
        at += 12 + qint64(length); // header, data and CRC
        if (at + 8 > device.size() || !device.seek(at))
            return QImageIOHandler::TransformationNone;
    }
}

} // namespace

QImageIOHandler::Transformations pngOrientation(QIODevice& device) {
    // A sequential device cannot seek back, so looking would use up bytes the caller still needs.
    if (device.isSequential())
        return QImageIOHandler::TransformationNone;
    const qint64 position = device.pos();
    const QImageIOHandler::Transformations found = findOrientation(device);
    device.seek(position);
    return found;
}

// Qt's flags combine as bits: a half turn is mirror plus flip, and Rotate270 is those two plus
// Rotate90. So 270 degrees comes out as a half turn here and a quarter turn below.
QImage upright(const QImage& image, QImageIOHandler::Transformations transformations) {
    QImage turned = image.mirrored(transformations.testFlag(QImageIOHandler::TransformationMirror),
                                   transformations.testFlag(QImageIOHandler::TransformationFlip));
    if (transformations.testFlag(QImageIOHandler::TransformationRotate90))
        turned = turned.transformed(QTransform().rotate(90));
    return turned;
}
