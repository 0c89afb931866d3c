/*
 * Finds metadata in an MP4 file by walking its nested boxes by position, loading only the headers
 * and the values it needs. forEachChild() steps through the boxes of a range using readBox(), and
 * the two public readers nest such walks from the top level through "moov" down to the items.
 * Every read seeks first, so a visitor may move the file position freely. A value that can't be
 * loaded leaves its item in the list without one, and text() decodes a loaded value only on
 * request.
 */
#include "ITunesItem.h"

#include "FourCharacterCode.h"

#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>

namespace {

// Text values that long are far beyond any use; their items are treated as unreadable.
constexpr qint64 largestValue = 1 << 20;

struct Box {
    quint32 type = 0;
    qint64 content = 0; // first byte after the header
    qint64 end = 0;
};

// The box whose header starts at position, when it is whole within limit.
std::optional<Box> readBox(QIODevice& file, qint64 position, qint64 limit) {
    // A header takes at least 8 bytes; this is also what ends a walk, since nothing is left once
    // position reaches limit.
    if (limit - position < 8 || !file.seek(position))
        return std::nullopt;
    // Sixteen bytes cover the long header form too; a short box at the end of the file may give
    // fewer, and 8 are enough for it.
    const QByteArray header = file.read(16);
    if (header.size() < 8)
        return std::nullopt;
    quint64 size = qFromBigEndian<quint32>(header.constData());
    const quint32 type = qFromBigEndian<quint32>(header.constData() + 4);
    qint64 headerSize = 8;
    // Size 1 means that a 64-bit size follows the type, and size 0 that the box runs to the end of
    // its surroundings.
    if (size == 1) {
        if (header.size() < 16)
            return std::nullopt;
        size = qFromBigEndian<quint64>(header.constData() + 8);
        headerSize = 16;
    } else if (size == 0) {
        size = quint64(limit - position);
    }
    // A size below the header's would keep a walk from moving forward, and one past limit would
    // reach outside the parent. Comparing unsigned also refuses 64-bit sizes that would turn
    // negative as qint64. With position 100, limit 200 and size 40, the content starts at 108 and
    // the box ends at 140.
    if (size < quint64(headerSize) || size > quint64(limit - position))
        return std::nullopt;
    return Box{type, position + headerSize, position + qint64(size)};
}

// Stops at the first box that can't be read: without its size the start of the next one is
// unknown.
template <typename Visit>
void forEachChild(QIODevice& file, qint64 begin, qint64 end, Visit visit) {
    qint64 position = begin;
    while (const auto box = readBox(file, position, end)) {
        visit(*box);
        position = box->end;
    }
}

// A short read counts as a failure, so callers can use the bytes without checking their count
// again.
std::optional<QByteArray> readExactly(QIODevice& file, qint64 position, qint64 length) {
    if (!file.seek(position))
        return std::nullopt;
    QByteArray bytes = file.read(length);
    if (bytes.size() != length)
        return std::nullopt;
    return bytes;
}

void readValues(QIODevice& file, const Box& item, std::vector<ITunesItem>& items) {
    forEachChild(file, item.content, item.end, [&](const Box& data) {
        if (data.type != fourCharacterCodeValue("data") || data.end - data.content < 8)
            return;
        const auto typeAndLocale = readExactly(file, data.content, 8);
        if (!typeAndLocale)
            return;
        ITunesItem entry;
        entry.identifier = item.type;
        // The top byte is not part of the type number: 0x00000001 gives 1, UTF-8.
        entry.dataType = qFromBigEndian<quint32>(typeAndLocale->constData()) & 0xFFFFFF;
        const qint64 length = data.end - data.content - 8;
        // A longer value is not loaded, but its item is still listed with its identifier and type.
        if (length <= largestValue)
            entry.value = readExactly(file, data.content + 8, length);
        items.push_back(std::move(entry));
    });
}

void readMeta(QIODevice& file, const Box& meta, std::vector<ITunesItem>& items) {
    // "meta" is a full box with four bytes of version and flags, except in files that follow
    // the old QuickTime form, where its first child starts at once.
    const auto start = readExactly(file, meta.content, 8);
    if (!start)
        return;
    // In the bare form the first child's type is at offset 4, after its size. In the full form
    // offset 4 holds that child's size instead, and the children start there.
    const bool bare =
        qFromBigEndian<quint32>(start->constData() + 4) == fourCharacterCodeValue("hdlr");
    quint32 handler = 0;
    std::optional<Box> list;
    forEachChild(file, meta.content + (bare ? 0 : 4), meta.end, [&](const Box& child) {
        if (child.type == fourCharacterCodeValue("hdlr")) {
            // The handler type follows four bytes of version and flags and four more bytes.
            if (const auto type = readExactly(file, child.content + 8, 4))
                handler = qFromBigEndian<quint32>(type->constData());
        } else if (child.type == fourCharacterCodeValue("ilst") && !list) {
            // Only remembered here, because the handler that decides whether the list counts may
            // come after it.
            list = child;
        }
    });
    if (handler != fourCharacterCodeValue("mdir") || !list)
        return;
    forEachChild(file, list->content, list->end,
                 [&](const Box& item) { readValues(file, item, items); });
}

// Visits the direct children of each top-level "moov" box.
template <typename Visit> void forEachMovieChild(QIODevice& file, Visit visit) {
    forEachChild(file, 0, file.size(), [&](const Box& top) {
        if (top.type == fourCharacterCodeValue("moov"))
            forEachChild(file, top.content, top.end, visit);
    });
}

// A QuickTime string: its length and language as two 16-bit numbers, then the text. Language
// codes below 0x400, and 0x7FFF, are the old Macintosh ones, whose text is in a Macintosh encoding.
ITunesItem readQuickTimeString(QIODevice& file, const Box& box) {
    ITunesItem item;
    item.identifier = box.type;
    item.dataType = 1;
    const auto header = readExactly(file, box.content, 4);
    if (!header)
        return item;
    const quint16 length = qFromBigEndian<quint16>(header->constData());
    const quint16 language = qFromBigEndian<quint16>(header->constData() + 2);
    // The length must fit in what is left after the 4-byte header; otherwise the item stays
    // without a value.
    if (length > box.end - box.content - 4)
        return item;
    item.value = readExactly(file, box.content + 4, length);
    const bool macintosh = language < 0x400 || language == 0x7FFF;
    // Bytes below 0x80 mean the same in ASCII and UTF-8, so such text can pass as data type 1; a
    // single higher byte drops the whole value.
    if (macintosh && item.value &&
        std::any_of(item.value->cbegin(), item.value->cend(), [](char c) { return c & 0x80; }))
        item.value.reset();
    return item;
}

} // namespace

std::optional<QString> ITunesItem::text() const {
    if (!value)
        return std::nullopt;
    std::optional<QStringDecoder> decoder;
    switch (dataType) {
    case 1: // UTF-8, and its sorting variant
    case 4:
        // Stateless makes a sequence cut off at the end of the value an error instead of something
        // kept for a next call.
        decoder.emplace(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        break;
    case 2: // UTF-16 big-endian, and its sorting variant
    case 5:
        decoder.emplace(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        break;
    default:
        return std::nullopt;
    }
    QString decoded = decoder->decode(*value);
    if (decoder->hasError())
        return std::nullopt;
    return decoded;
}

std::vector<ITunesItem> readITunesItems(QIODevice& file) {
    std::vector<ITunesItem> items;
    const auto visitMeta = [&](const Box& box) {
        if (box.type == fourCharacterCodeValue("meta"))
            readMeta(file, box, items);
    };
    // "meta" is looked for both inside "udta" and directly under "moov".
    forEachMovieChild(file, [&](const Box& child) {
        if (child.type == fourCharacterCodeValue("udta"))
            forEachChild(file, child.content, child.end, visitMeta);
        else
            visitMeta(child);
    });
    return items;
}

std::vector<ITunesItem> readQuickTimeStrings(QIODevice& file) {
    std::vector<ITunesItem> items;
    forEachMovieChild(file, [&](const Box& userData) {
        if (userData.type != fourCharacterCodeValue("udta"))
            return;
        forEachChild(file, userData.content, userData.end, [&](const Box& box) {
            // The first character of the type is its top byte: "\xA9nam" is 0xA96E616D, which
            // shifted by 24 gives 0xA9.
            if (box.type >> 24 == 0xA9)
                items.push_back(readQuickTimeString(file, box));
        });
    });
    return items;
}
