/*
 * Encodes generated tones to MP3 with LameEncoder and checks the bytes on disk as well as the
 * audio decoded from them. A test builds an encoder from a path, a rate, a channel count, a
 * recipe, tags and an optional cover, feeds it samples, calls finish and then reads the result.
 * The helpers at the top take the result apart: parseId3 splits the leading tag into frames, and
 * its size is the offset at which informationFrameTag looks for the first MP3 frame. The failure
 * tests expect an exception whose type or code tells a refused cover from a path that cannot be
 * written.
 */
#include "AudioError.h"
#include "ConversionRecipe.h"
#include "DecodedAudio.h"
#include "EncoderFeed.h"
#include "LameEncoder.h"
#include "MusicTags.h"
#include "PlatformError.h"
#include "TestFiles.h"
#include "Tone.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>

namespace {

// Sets the bitrate, in kbit/s, and the VBR switch; the other recipe fields keep their defaults.
ConversionRecipe mp3Recipe(qint64 bitrate, bool vbr) {
    ConversionRecipe recipe;
    recipe.bitrate = bitrate;
    recipe.vbr = vbr;
    return recipe;
}

// The caller must make sure that four bytes exist from at onwards. The cast through quint8 matters
// where char is signed: without it a byte such as 0xFF would widen to a negative number and set
// the higher bits too. Bytes 00 00 01 02 give 258.
quint32 bigEndian32(const QByteArray& bytes, qsizetype at) {
    return quint32(quint8(bytes[at])) << 24 | quint32(quint8(bytes[at + 1])) << 16 |
           quint32(quint8(bytes[at + 2])) << 8 | quint32(quint8(bytes[at + 3]));
}

// An ID3v2.3 tag as LAME writes it: a 10-byte header with a syncsafe size, then frames with
// plain 32-bit sizes, then zero padding.
struct Id3Tag {
    qsizetype size = 0; // header included
    // Frame bodies by their four-byte identifier, without the 10-byte frame header.
    QMap<QByteArray, QByteArray> frames;
};

// Gives nothing if the file does not start with a tag, which is how a test sees that none was
// written.
std::optional<Id3Tag> parseId3(const QByteArray& file) {
    if (file.size() < 10 || !file.startsWith("ID3"))
        return std::nullopt;
    Id3Tag tag;
    // Each size byte carries seven bits, so the shifts go in steps of 7. Bytes 00 00 02 01 mean 2
    // * 128 + 1 = 257, and the 10 header bytes, which the stored size leaves out, make it 267.
    tag.size = 10 + ((qsizetype(file[6] & 0x7F) << 21) | ((file[7] & 0x7F) << 14) |
                     ((file[8] & 0x7F) << 7) | (file[9] & 0x7F));
    qsizetype at = 10;
    // A zero byte where an identifier should start means the padding has begun; fewer than 10
    // bytes left cannot hold another frame header.
    while (at + 10 <= tag.size && file[at] != 0) {
        const QByteArray id = file.mid(at, 4);
        const qsizetype length = bigEndian32(file, at + 4);
        // The body follows four identifier bytes, four size bytes and two flag bytes. A second
        // frame with the same identifier would replace the first in the map.
        tag.frames.insert(id, file.mid(at + 10, length));
        at += 10 + length;
    }
    return tag;
}

// A text frame in UTF-16 with a byte-order mark and no terminator, as LAME writes the text it
// is given with id3tag_set_textinfo_utf16.
QString utf16Text(const QByteArray& body) {
    // A frame missing from the map arrives here as an empty array, so it too yields the marker
    // text, which then shows up in the failed comparison.
    if (body.size() < 3 || body[0] != 1 || quint8(body[1]) != 0xFF || quint8(body[2]) != 0xFE)
        return QStringLiteral("<not UTF-16 LE with BOM>");
    // The text starts at the odd offset 3. Taking it out into an array of its own gives the
    // char16_t read below an aligned start.
    const QByteArray units = body.mid(3);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(units.constData()),
                              units.size() / 2);
}

// A small JPEG picture, padded after its end marker to the given size.
QByteArray jpegOfSize(qsizetype size) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    // The size must be at least that of the encoded picture, since a smaller one would cut it
    // short instead of padding it. Bytes after the end marker do not stop decoders from reading
    // the picture.
    bytes.resize(size, '\0');
    return bytes;
}

// The identifier of the information frame that starts at offset, or an empty array.
QByteArray informationFrameTag(const QByteArray& file, qsizetype offset) {
    // An MPEG audio frame starts with eleven set bits: the whole first byte and the top three bits
    // of the second.
    if (offset + 4 > file.size() || quint8(file[offset]) != 0xFF ||
        (quint8(file[offset + 1]) & 0xE0) != 0xE0)
        return {};
    // The identifier sits behind the side information, whose length depends on the MPEG version
    // and the channel count. At most it starts 36 bytes into the frame, or 38 with a checksum, so
    // 48 bytes cover each case.
    const QByteArray head = file.mid(offset, 48);
    for (const char* name : {"Xing", "Info"}) {
        if (head.contains(name))
            return name;
    }
    return {};
}

} // namespace

class LameEncoderTest : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void tagFramesAndCover();
    void tagLargerThanLameBuffer();
    void coverLimits_data();
    void coverLimits();
    void useAfterFinish();
    void unwritableFolder();
    void fullDisk();

private:
    QTemporaryDir m_dir;
};

// Row names become file names in roundTrip, so they must not contain a slash. None of the lengths
// is a multiple of 576 or 1152, the samples in an MP3 frame at these rates: 8077 is 14 * 576 + 13.
// A decoder can only return the exact length if the file records the encoder's delay and padding.
void LameEncoderTest::roundTrip_data() {
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<qint64>("bitrate");
    QTest::addColumn<bool>("vbr");
    QTest::addColumn<qint64>("frames");

    QTest::newRow("mono 8 kHz CBR 64") << 8000.0 << 1 << qint64(64) << false << qint64(8077);
    QTest::newRow("stereo 8 kHz VBR") << 8000.0 << 2 << qint64(64) << true << qint64(9001);
    QTest::newRow("stereo 44.1 kHz CBR 192")
        << 44100.0 << 2 << qint64(192) << false << qint64(44223);
    QTest::newRow("mono 44.1 kHz VBR") << 44100.0 << 1 << qint64(128) << true << qint64(40000);
    QTest::newRow("stereo 48 kHz CBR 320") << 48000.0 << 2 << qint64(320) << false << qint64(48001);
    QTest::newRow("mono 48 kHz VBR 320") << 48000.0 << 1 << qint64(320) << true << qint64(4095);
}

void LameEncoderTest::roundTrip() {
    QFETCH(double, rate);
    QFETCH(int, channels);
    QFETCH(qint64, bitrate);
    QFETCH(bool, vbr);
    QFETCH(qint64, frames);
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".mp3");
    const std::vector<float> input = makeTone(frames, channels, rate, 440, 0.5f);

    LameEncoder encoder(path, rate, channels, mp3Recipe(bitrate, vbr), MusicTags{}, std::nullopt);
    writeInChunks(encoder, input, channels);
    encoder.finish();

    // No tag: the information frame is the first thing in the file, and no ID3v1 tag ends it.
    const QByteArray file = TestFiles::read(path);
    // "Xing" marks a variable bitrate and "Info" a constant one.
    QCOMPARE(informationFrameTag(file, 0), vbr ? QByteArray("Xing") : QByteArray("Info"));
    QVERIFY(!file.right(128).startsWith("TAG"));

    const DecodedAudio decoded = decodeWithFFmpeg(path);
    QCOMPARE(decoded.codec, QStringLiteral("mp3"));
    QCOMPARE(decoded.sampleRate, int(rate));
    QCOMPARE(decoded.channels, channels);
    QCOMPARE(decoded.frames, frames);
    for (int c = 0; c < channels; ++c) {
        // Lossy coding changes the samples, so only the level of each channel is compared. A
        // silent channel would give 0 and one at double level 2, both outside the range.
        const double ratio =
            channelRms(decoded.samples, channels, c) / channelRms(input, channels, c);
        QVERIFY2(ratio > 0.8 && ratio < 1.2, qPrintable(QString::number(ratio)));
    }
}

void LameEncoderTest::tagFramesAndCover() {
    const QString path = m_dir.filePath(QStringLiteral("tagged.mp3"));
    MusicTags tags;
    // Needs more than Latin-1, and the last character takes a surrogate pair in UTF-16.
    tags.title = QStringLiteral("Tïtle ✓ ") + QString::fromUcs4(U"\U0001F3B5");
    tags.artist = QStringLiteral("e\u0301").repeated(5000); // 5000 characters, 10000 code units
    tags.year = QStringLiteral("1999");
    tags.genre = QStringLiteral("Лирика");
    tags.track = QStringLiteral("3/12");
    const QByteArray cover = jpegOfSize(1000);

    LameEncoder encoder(path, 44100, 2, mp3Recipe(128, false), tags, cover);
    writeInChunks(encoder, makeTone(30000, 2, 44100, 440, 0.5f), 2);
    encoder.finish();

    const QByteArray file = TestFiles::read(path);
    const std::optional<Id3Tag> tag = parseId3(file);
    QVERIFY(tag);
    QCOMPARE(utf16Text(tag->frames.value("TIT2")), tags.title);
    // The limit of 4096 counts characters as a reader sees them, so a letter and its combining
    // accent stay together and 8192 code units remain. Counting code units would keep only 2048
    // pairs.
    QCOMPARE(utf16Text(tag->frames.value("TPE1")), QStringLiteral("e\u0301").repeated(4096));
    // The album was left empty, and an empty text makes no frame.
    QVERIFY(!tag->frames.contains("TALB"));
    QCOMPARE(utf16Text(tag->frames.value("TYER")), tags.year);
    QCOMPARE(utf16Text(tag->frames.value("TCON")), tags.genre);
    QCOMPARE(utf16Text(tag->frames.value("TRCK")), tags.track);

    // Encoding 0 (Latin-1), the MIME type, picture type 0, an empty description, the bytes.
    const QByteArray picture = tag->frames.value("APIC");
    // 1 + 10 + 1 + 1 + 1 = 14 bytes. The explicit length is needed because the literal contains
    // zero bytes, the first at its very start.
    QCOMPARE(picture.left(14), QByteArray("\x00image/jpeg\x00\x00\x00", 14));
    QCOMPARE(picture.mid(14), cover);

    // Audio must begin right where the tag says it ends.
    QCOMPARE(informationFrameTag(file, tag->size), QByteArray("Info"));
    QVERIFY(file.right(128).startsWith("TAG")); // LAME's ID3v1 tag, as LAME would write it
    QCOMPARE(decodeWithFFmpeg(path).frames, qint64(30000));
}

void LameEncoderTest::tagLargerThanLameBuffer() {
    // About 180 KB of tag; LAME's own bitstream buffer holds 147,456 bytes.
    const QString path = m_dir.filePath(QStringLiteral("large-tag.mp3"));
    MusicTags tags;
    tags.title = QString(4096, u'T');
    tags.artist = QString(4096, u'A');
    tags.album = QString(4096, u'L');
    tags.year = QString(4096, u'9');
    tags.genre = QString(4096, u'G');
    tags.track = QString(4096, u'1');
    const QByteArray cover = jpegOfSize(131072);

    LameEncoder encoder(path, 44100, 1, mp3Recipe(192, false), tags, cover);
    writeInChunks(encoder, makeTone(20000, 1, 44100, 440, 0.5f), 1);
    encoder.finish();

    const QByteArray file = TestFiles::read(path);
    const std::optional<Id3Tag> tag = parseId3(file);
    QVERIFY(tag);
    // A text frame takes 10 + 3 + 8192 = 8205 bytes and six take 49,230. The picture frame adds 10
    // + 14 + 131,072, and with the tag header that makes 180,336 before padding. The cover alone
    // would stay under the limit, so the long texts are needed as well.
    QVERIFY(tag->size > 147456);
    for (const char* id : {"TIT2", "TPE1", "TALB", "TYER", "TCON", "TRCK"})
        QCOMPARE(utf16Text(tag->frames.value(id)).size(), 4096);
    QCOMPARE(tag->frames.value("APIC").mid(14), cover);
    QCOMPARE(informationFrameTag(file, tag->size), QByteArray("Info"));
    QCOMPARE(decodeWithFFmpeg(path).frames, qint64(20000));
}

void LameEncoderTest::coverLimits_data() {
    QTest::addColumn<QByteArray>("cover");
    QTest::addColumn<bool>("accepted");
    // A negative value means that no tag at all is expected. Rows that are refused never get as
    // far as reading it.
    QTest::addColumn<qsizetype>("pictureBytes");

    QTest::newRow("exactly 131,072 bytes") << jpegOfSize(131072) << true << qsizetype(131072);
    QTest::newRow("131,073 bytes") << jpegOfSize(131073) << false << qsizetype(0);
    QTest::newRow("not an image") << QByteArray("plain text, no picture") << false << qsizetype(0);
    // An empty array counts as no cover, not as a bad one.
    QTest::newRow("empty") << QByteArray() << true << qsizetype(-1);
}

void LameEncoderTest::coverLimits() {
    QFETCH(QByteArray, cover);
    QFETCH(bool, accepted);
    QFETCH(qsizetype, pictureBytes);
    const QString path = m_dir.filePath(QStringLiteral("cover.mp3"));

    if (!accepted) {
        try {
            // The cover is checked in the constructor, before any audio is written.
            LameEncoder encoder(path, 44100, 2, mp3Recipe(128, false), MusicTags{}, cover);
            QFAIL("the cover was accepted");
        } catch (const AudioError& error) {
            QCOMPARE(error.code(), AudioError::Code::metadata);
        }
        return;
    }
    LameEncoder encoder(path, 44100, 2, mp3Recipe(128, false), MusicTags{}, cover);
    encoder.write(makeTone(4096, 2, 44100, 440, 0.5f));
    encoder.finish();
    const QByteArray file = TestFiles::read(path);
    const std::optional<Id3Tag> tag = parseId3(file);
    if (pictureBytes < 0) {
        QVERIFY(!tag);
        QCOMPARE(informationFrameTag(file, 0), QByteArray("Info"));
        return;
    }
    QVERIFY(tag);
    // Takes off the 14 bytes before the picture data. A missing frame would give -14 and fail.
    QCOMPARE(tag->frames.value("APIC").size() - 14, pictureBytes);
}

void LameEncoderTest::useAfterFinish() {
    // The encoder is handed over unfinished and without audio; the shared helper does the rest.
    const QString path = m_dir.filePath(QStringLiteral("finished.mp3"));
    LameEncoder encoder(path, 44100, 1, mp3Recipe(128, false), MusicTags{}, std::nullopt);
    verifyFinishIsFinal(encoder, path);
}

void LameEncoderTest::unwritableFolder() {
    const QString path = m_dir.filePath(QStringLiteral("missing/out.mp3"));
    try {
        // The path must fail here already, as nothing is written afterwards. A missing folder is
        // reported with the same code as a full disk.
        LameEncoder encoder(path, 44100, 2, mp3Recipe(192, false), MusicTags{}, std::nullopt);
        QFAIL("an encoder was made in a missing folder");
    } catch (const AudioError& error) {
        QCOMPARE(error.code(), AudioError::Code::diskFull);
    }
}

void LameEncoderTest::fullDisk() {
    // Linux offers this device: it opens normally, but writes to it fail with "no space left".
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full to stand for a full disk");
    const std::vector<float> input = makeTone(44100, 2, 44100, 440, 0.5f);
    // Runs once without a tag and once with one, since a tag adds its own bytes ahead of the
    // audio.
    for (const bool tagged : {false, true}) {
        MusicTags tags;
        tags.title = tagged ? QStringLiteral("Title") : QString();
        // All three steps are inside the try, because buffering decides which of them meets the
        // error first.
        try {
            LameEncoder encoder(QStringLiteral("/dev/full"), 44100, 2, mp3Recipe(192, false), tags,
                                std::nullopt);
            writeInChunks(encoder, input, 2);
            encoder.finish();
            QFAIL("writing to a full disk succeeded");
        } catch (const PlatformError& error) {
            QVERIFY(!error.message().isEmpty());
        }
    }
}

QTEST_GUILESS_MAIN(LameEncoderTest)
#include "tst_lameencoder.moc"
