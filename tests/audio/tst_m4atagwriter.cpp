#include "AudioError.h"
#include "CancellationError.h"
#include "FFmpegPointers.h"
#include "FFmpegTool.h"
#include "M4ATagWriter.h"
#include "TestFiles.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray picture(const char* format) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// What FFmpeg reads back: the container's items and its attached pictures.
struct ReadBack {
    QMap<QString, QString> items;
    QList<std::pair<AVCodecID, QByteArray>> pictures;
};

ReadBack readBack(const QString& path) {
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        throw std::runtime_error("cannot open the output");
    const InputFormatPtr input(opened);
    ReadBack result;
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(input->metadata, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        const QString key = QString::fromUtf8(entry->key);
        // The file-type box, not an item.
        if (key != QLatin1String("major_brand") && key != QLatin1String("minor_version") &&
            key != QLatin1String("compatible_brands"))
            result.items.insert(key, QString::fromUtf8(entry->value));
    }
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream& stream = *input->streams[i];
        if (stream.disposition & AV_DISPOSITION_ATTACHED_PIC)
            result.pictures.append(
                {stream.codecpar->codec_id,
                 QByteArray(reinterpret_cast<const char*>(stream.attached_pic.data),
                            stream.attached_pic.size)});
    }
    return result;
}

// Every audio packet with its timestamps, duration and checksum.
QByteArray audioPackets(const QString& path) {
    const QByteArray lines =
        FFmpegTool::ffmpeg({QStringLiteral("-i"), path, QStringLiteral("-map"),
                            QStringLiteral("0:a"), QStringLiteral("-c"), QStringLiteral("copy"),
                            QStringLiteral("-f"), QStringLiteral("framemd5"), QStringLiteral("-")});
    QByteArray packets;
    for (const QByteArray& line : lines.split('\n')) {
        if (!line.startsWith('#'))
            packets += line + '\n';
    }
    return packets;
}

// The payload of the iTunes track-number item, or empty when the file has none.
QByteArray trackItem(const QString& path) {
    const QByteArray bytes = TestFiles::read(path);
    const qsizetype at = bytes.indexOf("trkn");
    return at < 0 ? QByteArray() : bytes.mid(at + 20, 8);
}

MusicTags allTags() {
    return {QStringLiteral("Título"), QStringLiteral("Artist"), QStringLiteral("Album"),
            QStringLiteral("2024"),   QStringLiteral("Jazz"),   QStringLiteral("12/20")};
}

} // namespace

class M4ATagWriterTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_encoded; // 1.3 s of AAC as FFmpeg's encoder writes it
    QString m_file;    // a fresh copy of it for each test

    QString companion() const { return m_dir.filePath(QStringLiteral("out.tags.m4a")); }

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
        m_encoded = m_dir.filePath(QStringLiteral("encoded.m4a"));
        FFmpegTool::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("sine=frequency=440:sample_rate=44100:duration=1.3"),
                            QStringLiteral("-c:a"), QStringLiteral("aac"), m_encoded});
        m_file = m_dir.filePath(QStringLiteral("out.m4a"));
    }

    void init() {
        QFile::remove(m_file);
        QVERIFY(QFile::copy(m_encoded, m_file));
    }

    void writesEveryItemAndTheCover_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("codec");
        QTest::newRow("jpeg") << QByteArray("jpeg") << int(AV_CODEC_ID_MJPEG);
        QTest::newRow("png") << QByteArray("png") << int(AV_CODEC_ID_PNG);
    }
    void writesEveryItemAndTheCover() {
        QFETCH(QByteArray, format);
        QFETCH(int, codec);
        const QByteArray packets = audioPackets(m_file);
        const QByteArray cover = picture(format.constData());

        M4ATagWriter::writeM4ATags(m_file, {allTags(), cover}, {});

        const ReadBack back = readBack(m_file);
        const QMap<QString, QString> expected{{QStringLiteral("title"), QStringLiteral("Título")},
                                              {QStringLiteral("artist"), QStringLiteral("Artist")},
                                              {QStringLiteral("album"), QStringLiteral("Album")},
                                              {QStringLiteral("date"), QStringLiteral("2024")},
                                              {QStringLiteral("genre"), QStringLiteral("Jazz")},
                                              {QStringLiteral("track"), QStringLiteral("12")}};
        QCOMPARE(back.items, expected);
        QCOMPARE(back.pictures.size(), 1);
        QCOMPARE(int(back.pictures.first().first), codec);
        QCOMPARE(back.pictures.first().second, cover);
        QCOMPARE(audioPackets(m_file), packets);
        QVERIFY(!QFile::exists(companion()));
    }

    void retaggingReplacesEveryItem() {
        M4ATagWriter::writeM4ATags(m_file, {allTags(), picture("jpeg")}, {});
        MusicTags onlyArtist;
        onlyArtist.artist = QStringLiteral("Other");
        M4ATagWriter::writeM4ATags(m_file, {onlyArtist, std::nullopt}, {});
        const ReadBack back = readBack(m_file);
        QCOMPARE(back.items,
                 (QMap<QString, QString>{{QStringLiteral("artist"), QStringLiteral("Other")}}));
        QVERIFY(back.pictures.isEmpty());

        M4ATagWriter::writeM4ATags(m_file, {}, {});
        QVERIFY(readBack(m_file).items.isEmpty());
    }

    void trackNumberItem_data() {
        QTest::addColumn<QString>("track");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("number of total") << "12/20" << QByteArray::fromHex("0000000c00000000");
        QTest::newRow("leading slash") << "/3" << QByteArray::fromHex("0000000300000000");
        QTest::newRow("largest") << "65535" << QByteArray::fromHex("0000ffff00000000");
        // The muxer leaves a track number of 0 out.
        QTest::newRow("zero") << "0" << QByteArray();
        QTest::newRow("empty") << "" << QByteArray();
    }
    void trackNumberItem() {
        QFETCH(QString, track);
        QFETCH(QByteArray, payload);
        MusicTags tags;
        tags.track = track;
        M4ATagWriter::writeM4ATags(m_file, {tags, std::nullopt}, {});
        QCOMPARE(trackItem(m_file), payload);
    }

    void refusesTrackTexts_data() {
        QTest::addColumn<QString>("track");
        QTest::newRow("letters") << "A1";
        QTest::newRow("over 16 bits") << "70000";
        QTest::newRow("lone slash") << "/";
        QTest::newRow("sign") << "+7";
    }
    void refusesTrackTexts() {
        QFETCH(QString, track);
        MusicTags tags;
        tags.track = track;
        expectRefusedUntouched({tags, std::nullopt});
    }

    void refusesACoverTheFileCannotCarry() {
        const QString gif = m_dir.filePath(QStringLiteral("cover.gif"));
        FFmpegTool::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("color=c=blue:s=40x30"), QStringLiteral("-frames:v"),
                            QStringLiteral("1"), gif});
        expectRefusedUntouched({allTags(), TestFiles::read(gif)});
    }

    void aFileThatIsNoM4AStaysAsItIs() {
        TestFiles::write(m_file, QByteArray(5000, 'x'));
        expectRefusedUntouched({allTags(), std::nullopt});
    }

    void cancelledLeavesTheFileAsItWas() {
        const QByteArray before = TestFiles::read(m_file);
        std::stop_source stop;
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
