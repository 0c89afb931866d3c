#include "ITunesItem.h"

#include "FourCharacterCode.h"

#include <QStringDecoder>
#include <QtEndian>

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
    if (limit - position < 8 || !file.seek(position))
        return std::nullopt;
    const QByteArray header = file.read(16);
    if (header.size() < 8)
        return std::nullopt;
    quint64 size = qFromBigEndian<quint32>(header.constData());
    const quint32 type = qFromBigEndian<quint32>(header.constData() + 4);
    qint64 headerSize = 8;
    if (size == 1) {
        if (header.size() < 16)
            return std::nullopt;
        size = qFromBigEndian<quint64>(header.constData() + 8);
        headerSize = 16;
    } else if (size == 0) {
        size = quint64(limit - position);
    }
    if (size < quint64(headerSize) || size > quint64(limit - position))
        return std::nullopt;
    return Box{type, position + headerSize, position + qint64(size)};
}

template <typename Visit>
void forEachChild(QIODevice& file, qint64 begin, qint64 end, Visit visit) {
    qint64 position = begin;
    while (const auto box = readBox(file, position, end)) {
        visit(*box);
        position = box->end;
    }
}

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
        entry.dataType = qFromBigEndian<quint32>(typeAndLocale->constData()) & 0xFFFFFF;
        const qint64 length = data.end - data.content - 8;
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
    const bool bare =
        qFromBigEndian<quint32>(start->constData() + 4) == fourCharacterCodeValue("hdlr");
    quint32 handler = 0;
    std::optional<Box> list;
    forEachChild(file, meta.content + (bare ? 0 : 4), meta.end, [&](const Box& child) {
        if (child.type == fourCharacterCodeValue("hdlr")) {
            if (const auto type = readExactly(file, child.content + 8, 4))
                handler = qFromBigEndian<quint32>(type->constData());
        } else if (child.type == fourCharacterCodeValue("ilst") && !list) {
            list = child;
        }
    });
    if (handler != fourCharacterCodeValue("mdir") || !list)
        return;
    forEachChild(file, list->content, list->end,
                 [&](const Box& item) { readValues(file, item, items); });
}

} // namespace

std::optional<QString> ITunesItem::text() const {
    if (!value)
        return std::nullopt;
    std::optional<QStringDecoder> decoder;
    switch (dataType) {
    case 1: // UTF-8, and its sorting variant
    case 4:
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
    forEachChild(file, 0, file.size(), [&](const Box& top) {
        if (top.type != fourCharacterCodeValue("moov"))
            return;
        forEachChild(file, top.content, top.end, [&](const Box& child) {
            if (child.type == fourCharacterCodeValue("udta"))
                forEachChild(file, child.content, child.end, visitMeta);
            else
                visitMeta(child);
        });
    });
    return items;
}
