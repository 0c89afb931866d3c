/*
 * Writes tags into M4A files with M4ATagWriter::writeM4ATags and checks that the items change
 * while the audio does not. One AAC file is encoded at the start, and each test or data row works
 * on a fresh copy of it or on a file of its own. Results are read back along separate paths: the
 * raw items, the probe's view of the tags, the packet checksums and the decoded samples. Where the
 * writer refuses or is cancelled, the file must keep its exact bytes and no companion file may
 * remain.
 */
#include "AudioError.h"
#include "CancellationError.h"
#include "DecodedAudio.h"
#include "ITunesItem.h"
#include "M4ATagWriter.h"
#include "MediaFixtures.h"
#include "MediaProbe.h"
#include "TestFiles.h"
#include "TestSignal.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The format is a name that QImage's writer knows, here "jpeg" or "png".
QByteArray picture(const char* format) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The file's iTunes items as "identifier type value", in file order.
QStringList items(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("unreadable")};
    QStringList described;
    for (const ITunesItem& item : readITunesItems(file)) {
        const QByteArray value = item.value.value_or(QByteArray());
        QString identifier;
        // Takes the four characters from the highest byte down: 0x636F7672 reads as "covr".
        for (int shift = 24; shift >= 0; shift -= 8)
            identifier += QChar(quint8(item.identifier >> shift)); // 0xA9 reads as ©
        // Type 1 is UTF-8 text. Other types are binary and shown as hex, so that covers and track
        // numbers can be compared as strings too.
        described.append(
            identifier + QLatin1Char(' ') + QString::number(item.dataType) + QLatin1Char(' ') +
            (item.dataType == 1 ? QString::fromUtf8(value) : QString::fromLatin1(value.toHex())));
    }
    return described;
}

// The values go in by position as title, artist, album, year, genre and track, so a change in the
// order of MusicTags' fields would mix them up.
MusicTags allTags() {
    return {QStringLiteral("Título"), QStringLiteral("Artist"), QStringLiteral("Album"),
            QStringLiteral("2024"),   QStringLiteral("Jazz"),   QStringLiteral("12/20")};
}

} // namespace

class M4ATagWriterTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Must stay below m_dir, because members are initialised in the order of their declaration and
    // this one takes its path.
    MediaFixtures m_fixtures{m_dir.path()};
    // 1.500703 s of AAC as FFmpeg's encoder writes it, priming in the edit list: a length that
    // no edit list in milliseconds can hold.
    QString m_encoded;
    QString m_file; // a fresh copy of it for each test

    // Must not exist once a call has returned or thrown.
    QString companion() const { return m_dir.filePath(QStringLiteral("out.tags.m4a")); }

    // Every audio packet with its timestamps, duration and checksum.
    QByteArray audioPackets(const QString& path) const {
        // Copies the stream without decoding, so two equal results mean that the compressed audio
        // and its timing are the same. The list is read at once, since the next call uses the same
        // file name.
        QByteArray packets;
        const QString list = m_fixtures.ffmpeg({"-i", path, "-map", "0:a", "-c", "copy", "-f",
                                                "framemd5", QStringLiteral("packets.txt")});
        for (const QByteArray& line : TestFiles::read(list).split('\n')) {
            // Lines with # describe the tool and the stream rather than packets.
            if (!line.startsWith('#'))
                packets += line + '\n';
        }
        return packets;
    }

    // A failed check in here returns from this helper only; the calling test goes on with its next
    // line.
    void expectRefusedUntouched(const ResolvedMetadata& metadata) {
        const QByteArray before = TestFiles::read(m_file);
        try {
            M4ATagWriter::writeM4ATags(m_file, metadata, {});
            QFAIL("the tags were written");
        } catch (const AudioError& error) {
            QCOMPARE(error.code(), AudioError::Code::metadata);
        }
        QCOMPARE(TestFiles::read(m_file), before);
        QVERIFY(!QFile::exists(companion()));
    }

private slots:
    void initTestCase() {
        // 66181 frames are 64 AAC frames of 1024 and 645 more. In whole milliseconds the length
        // would become 1500 ms, or 66150 frames, or 1501 ms, about 66194.
        m_encoded = m_fixtures.write(QStringLiteral("encoded.m4a"), MediaFixtures::Format::m4a,
                                     TestSignal::sweep(66181, 2, 44100), 44100, 2);
        m_file = m_dir.filePath(QStringLiteral("out.m4a"));
    }

    void init() {
        // QFile::copy does not overwrite, so the file of the previous test has to go first. There
        // is none the first time, hence no check.
        QFile::remove(m_file);
        QVERIFY(QFile::copy(m_encoded, m_file));
    }

    void writesEveryItemAndTheCover_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("coverType");
        // 13 and 14 are the item data types for JPEG and PNG.
        QTest::newRow("jpeg") << QByteArray("jpeg") << 13;
        QTest::newRow("png") << QByteArray("png") << 14;
    }
    void writesEveryItemAndTheCover() {
        QFETCH(QByteArray, format);
        QFETCH(int, coverType);
        const QByteArray packets = audioPackets(m_file);
        const QByteArray cover = picture(format.constData());

        M4ATagWriter::writeM4ATags(m_file, {allTags(), cover}, {});

        // In the muxer's order.
        QCOMPARE(
            items(m_file),
            (QStringList{"©nam 1 Título", "©ART 1 Artist", "©alb 1 Album", "©day 1 2024",
                         "©gen 1 Jazz", "covr " + QString::number(coverType) + ' ' + cover.toHex(),
                         "trkn 0 0000000c00000000"}));
        MusicTags probed = allTags();
        // The total was not written, so the probe cannot give it back.
        probed.track = QStringLiteral("12");
        QCOMPARE(MediaProbe().inspect(m_file, std::nullopt, std::nullopt).tags, probed);
        // Tagging must copy the audio packets, never encode them again.
        QCOMPARE(audioPackets(m_file), packets);
        QCOMPARE(decodeWithFFmpeg(m_file).frames, qint64(66181));
        QVERIFY(!QFile::exists(companion()));
    }

    void retaggingReplacesEveryItem() {
        M4ATagWriter::writeM4ATags(m_file, {allTags(), picture("jpeg")}, {});
        // The first call filled every item. One text and no cover must now leave one item, which
        // shows that old items are replaced and not merged.
        MusicTags onlyArtist;
        onlyArtist.artist = QStringLiteral("Other");
        M4ATagWriter::writeM4ATags(m_file, {onlyArtist, std::nullopt}, {});
        QCOMPARE(items(m_file), QStringList{"©ART 1 Other"});

        // Nothing left to write still rewrites the file, now without items.
        M4ATagWriter::writeM4ATags(m_file, {}, {});
        QCOMPARE(items(m_file), QStringList());
        QCOMPARE(decodeWithFFmpeg(m_file).frames, qint64(66181));
    }

    void keepsTheLengthToTheSample_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<qint64>("frames");
        // One frame lasts 0.023 ms, which would round to nothing in milliseconds.
        QTest::newRow("one frame") << 44100 << qint64(1);
        QTest::newRow("two frames") << 44100 << qint64(2);
        // An AAC frame holds 1024 samples, so the second packet carries a single one that counts.
        QTest::newRow("one encoder frame and one more") << 48000 << qint64(1025);
        QTest::newRow("10.000907 s") << 44100 << qint64(441040);
    }
    void keepsTheLengthToTheSample() {
        QFETCH(int, rate);
        QFETCH(qint64, frames);
        const QString file =
            m_fixtures.write(QStringLiteral("length.m4a"), MediaFixtures::Format::m4a,
                             TestSignal::sweep(frames, 1, rate), rate, 1);
        const DecodedAudio before = decodeWithFFmpeg(file);
        QCOMPARE(before.frames, frames);

        M4ATagWriter::writeM4ATags(file, {allTags(), std::nullopt}, {});
        const DecodedAudio after = decodeWithFFmpeg(file);
        QCOMPARE(after.frames, frames);
        // Lossy audio differs from its source, but both sides decode the same packets, so the
        // samples must match exactly.
        QVERIFY(after.samples == before.samples);
        QCOMPARE(MediaProbe().inspect(file, std::nullopt, std::nullopt).duration,
                 double(frames) / rate);
    }

    void trackNumberItem_data() {
        QTest::addColumn<QString>("track");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("number of total") << "12/20" << QStringList{"trkn 0 0000000c00000000"};
        // An empty part before the slash is skipped and the number after it is used.
        QTest::newRow("leading slash") << "/3" << QStringList{"trkn 0 0000000300000000"};
        QTest::newRow("largest") << "65535" << QStringList{"trkn 0 0000ffff00000000"};
        // The value decides, not the number of digits: six digits are fine as long as they stay
        // within 16 bits.
        QTest::newRow("leading zeros") << "000012" << QStringList{"trkn 0 0000000c00000000"};
        QTest::newRow("plus sign") << "+7/9" << QStringList{"trkn 0 0000000700000000"};
        // FFmpeg's muxer leaves a track number of 0 out.
        QTest::newRow("zero") << "0" << QStringList();
        // No text means no item, unlike a lone slash, which is refused.
        QTest::newRow("empty") << "" << QStringList();
    }
    void trackNumberItem() {
        QFETCH(QString, track);
        QFETCH(QStringList, expected);
        MusicTags tags;
        tags.track = track;
        M4ATagWriter::writeM4ATags(m_file, {tags, std::nullopt}, {});
        QCOMPARE(items(m_file), expected);
    }

    void refusesTrackTexts_data() {
        QTest::addColumn<QString>("track");
        QTest::newRow("letters") << "A1";
        // Cut to 16 bits, 70000 would turn into 4464, so it has to be refused rather than stored.
        QTest::newRow("over 16 bits") << "70000";
        QTest::newRow("lone slash") << "/";
        QTest::newRow("minus sign") << "-7";
        QTest::newRow("sign alone") << "+";
        QTest::newRow("two signs") << "++7";
        // Spaces are not trimmed, although one plus sign is accepted.
        QTest::newRow("space") << " 7";
        // Leading zeros must not hide the overflow: 65536 cut to 16 bits would be 0.
        QTest::newRow("over 16 bits after zeros") << "0065536";
    }
    void refusesTrackTexts() {
        QFETCH(QString, track);
        MusicTags tags;
        tags.track = track;
        expectRefusedUntouched({tags, std::nullopt});
    }

    void refusesACoverTheFileCannotCarry() {
        // FFmpeg makes the picture because Qt can read GIF but not write it. It is a valid image,
        // so the refusal is about the format; the second call covers bytes that are no image at
        // all.
        const QString gif = m_fixtures.ffmpeg({"-f", "lavfi", "-i", "color=c=blue:s=40x30",
                                               "-frames:v", "1", QStringLiteral("cover.gif")});
        expectRefusedUntouched({allTags(), TestFiles::read(gif)});
        expectRefusedUntouched({allTags(), QByteArray("not a picture")});
    }

    void aFileThatIsNoM4AStaysAsItIs() {
        TestFiles::write(m_file, QByteArray(5000, 'x'));
        expectRefusedUntouched({allTags(), std::nullopt});

        // Nor is a list of other files, though the file it names is an M4A.
        QVERIFY(QFile::copy(m_encoded, m_dir.filePath(QStringLiteral("listed.m4a"))));
        // FFmpeg recognises this list by its first line, whatever the file's extension, and would
        // otherwise open the file it names.
        TestFiles::write(m_file, "ffconcat version 1.0\nfile listed.m4a\n");
        expectRefusedUntouched({allTags(), std::nullopt});
    }

    void cancelledLeavesTheFileAsItWas() {
        const QByteArray before = TestFiles::read(m_file);
        std::stop_source stop;
        // The stop is requested before the call, so the token is already stopped when the writer
        // first looks at it.
        stop.request_stop();
        QVERIFY_THROWS_EXCEPTION(
            CancellationError,
            M4ATagWriter::writeM4ATags(m_file, {allTags(), std::nullopt}, stop.get_token()));
        QCOMPARE(TestFiles::read(m_file), before);
        QVERIFY(!QFile::exists(companion()));
    }
};

QTEST_GUILESS_MAIN(M4ATagWriterTest)
#include "tst_m4atagwriter.moc"
