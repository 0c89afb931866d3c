/*
 * Encodes a generated sweep with LameEncoder while a StreamedOutputCheck follows the same file,
 * then holds the check's frame count and reading against a separate decode of the finished file.
 * The check is attached before the first samples are written and asked for its result only after
 * finish(), with a MediaSource probed from the file on disk. The second test puts the old head
 * back by hand and expects no result.
 */
#include "ConversionRecipe.h"
#include "EncoderFeed.h"
#include "LameEncoder.h"
#include "MediaProbe.h"
#include "MusicTags.h"
#include "OutputMeasurement.h"
#include "OutputValidator.h"
#include "StreamedOutputCheck.h"
#include "TestSignal.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Decoded while LAME writes it, an MP3 file gives validation and the measurement what the
// decode of the finished file gives, or nothing when the finished file's head disagrees.
class StreamedOutputCheckTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Both tests and every data row write to this one path, so a row must be done with the file
    // before the next begins.
    QString path() const { return m_dir.filePath(QStringLiteral("out.mp3")); }

private slots:
    void followsTheDecodeOfTheFinishedFile_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<bool>("vbr");
        QTest::addColumn<QString>("title"); // a title adds a tag before and after the frames
        QTest::newRow("44.1 kHz stereo, tagged")
            << 44100 << 2 << qint64(100'000) << false << QStringLiteral("Title");
        // 70,001 frames are 60 MP3 frames of 1152 and 881 over, so the audio ends inside a frame.
        QTest::newRow("48 kHz mono, VBR") << 48000 << 1 << qint64(70'001) << true << QString();
        QTest::newRow("22.05 kHz, half-length frames")
            << 22050 << 2 << qint64(30'000) << false << QStringLiteral("Title");
        QTest::newRow("8 kHz, the first frame all delay")
            << 8000 << 1 << qint64(20'000) << false << QString();
        // The encoder still has to write whole MP3 frames for these 100, so most of what it writes
        // is padding that must not be counted.
        QTest::newRow("shorter than a frame") << 44100 << 2 << qint64(100) << false << QString();
        QTest::newRow("one frame exactly") << 44100 << 2 << qint64(1152) << true << QString();
    }
    void followsTheDecodeOfTheFinishedFile() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(qint64, frames);
        QFETCH(bool, vbr);
        QFETCH(QString, title);
        ConversionRecipe recipe;
        // MP3 has no 192 kbit/s below 32 kHz, so the 22,050 and 8,000 Hz rows use 64.
        recipe.bitrate = rate < 32000 ? 64 : 192;
        recipe.vbr = vbr;
        MusicTags tags;
        tags.title = title;
        LameEncoder encoder(path(), rate, channels, recipe, tags, std::nullopt);
        // Takes the encoder by name, so it is declared after it and destroyed before it.
        // OutputMeasurement below gets the same rate, channels and last argument, which makes the
        // two readings comparable.
        StreamedOutputCheck check(encoder, path(), rate, channels, true);
        writeInChunks(encoder, TestSignal::sweep(frames, channels, rate), channels);
        encoder.finish();

        const double duration = double(frames) / rate;
        const MediaSource verified =
            OutputValidator::inspect(path(), OutputFormat::mp3, duration, rate, channels);
        const std::optional<qint64> streamed = check.decodedFrames(verified);
        // Ends the test here on an empty result, before the dereferences below.
        QVERIFY(streamed);
        OutputMeasurement measurement(rate, channels, true);
        qint64 decoded = 0;
        const auto feed = [&](std::span<const float> block) {
            measurement.add(block);
            // A block counts single samples: 2304 floats in stereo are 1152 frames.
            decoded += qint64(block.size()) / channels;
        };
        OutputValidator::decode(path(), verified, OutputFormat::mp3, duration, rate, channels, {},
                                feed);
        QCOMPARE(*streamed, decoded);
        // Two decodes could agree and both be wrong, so the count must also equal what went in,
        // with the encoder's delay and padding gone.
        QCOMPARE(*streamed, frames);
        QCOMPARE(check.reading(), measurement.reading());
    }

    // LAME writes its information frame again once the audio is complete; a file whose head
    // still held the placeholder would start and end its audio elsewhere.
    void aHeadLeftAsItsPlaceholderIsDecodedAgain() {
        ConversionRecipe recipe;
        recipe.bitrate = 192;
        LameEncoder encoder(path(), 44100, 2, recipe, MusicTags{}, std::nullopt);
        StreamedOutputCheck check(encoder, path(), 44100, 2, false);
        writeInChunks(encoder, TestSignal::sweep(50'000, 2, 44100), 2);
        QFile file(path());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(encoder.framesStart()));
        // Read before finish(), while the head on disk is still the placeholder.
        const QByteArray placeholder = file.read(256);
        encoder.finish();
        QVERIFY(file.seek(encoder.framesStart()));
        // Proves that finish() changed these bytes. Otherwise writing the placeholder back would
        // alter nothing and the last comparison would say nothing about the head.
        QVERIFY(file.read(256) != placeholder);
        QVERIFY(file.seek(encoder.framesStart()));
        QCOMPARE(file.write(placeholder), placeholder.size());
        // Closing flushes QFile's buffer, so the probe sees the restored placeholder.
        file.close();

        const MediaSource probed = MediaProbe().inspect(path(), std::nullopt, std::nullopt);
        QCOMPARE(check.decodedFrames(probed), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(StreamedOutputCheckTest)
#include "tst_streamedoutputcheck.moc"
