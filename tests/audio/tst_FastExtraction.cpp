/*
 * Tests FastExtraction::passthrough, which copies an AAC track into an M4A without encoding it
 * again. FFmpeg's tools synthesise the sources in a temporary directory, and results are judged by
 * their packets, their decoded samples and what ffprobe says of them. initTestCase() makes the AAC
 * file that most tests read, so it has to succeed first. Refusals go through expectCode(), which
 * wants an AudioError of a given code, while an unreadable source and a cancellation must surface
 * as exception types of their own.
 */
#include "AudioError.h"
#include "CancellationError.h"
#include "FFmpegError.h"
#include "FFmpegPointers.h"
#include "FFmpegTool.h"
#include "FastExtraction.h"
#include "M4ARemuxer.h"
#include "M4ATagWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

namespace {

using Code = AudioError::Code;

// Arguments for one synthetic input, generated by FFmpeg's lavfi device from the filter. Callers
// append codec, mapping and output; two such lists in a row make inputs 0 and 1.
QStringList tone(const QString& filter) {
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), filter};
}

QByteArray ffmpegLines(const QStringList& arguments) {
    QByteArray kept;
    for (const QByteArray& line : FFmpegTool::ffmpeg(arguments).split('\n')) {
        // Lines with "#" are framemd5's header, which describes the file rather than its packets.
        // Dropping them leaves rows that can be compared between two files. The empty piece after
        // the last newline adds a blank line, the same on both sides of a comparison.
        if (!line.startsWith('#'))
            kept += line + '\n';
    }
    return kept;
}

// Every packet of the file's first audio stream with its timestamps, duration and checksum.
QByteArray audioPackets(const QString& path, const QString& stream = QStringLiteral("0:a:0")) {
    // Stream copy passes the packets on undecoded, so the checksums cover the compressed bytes:
    // equal rows mean that nothing was encoded again.
    return ffmpegLines({QStringLiteral("-i"), path, QStringLiteral("-map"), stream,
                        QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"),
                        QStringLiteral("framemd5"), QStringLiteral("-")});
}

// The file's first audio stream decoded to 16-bit PCM.
QByteArray decoded(const QString& path, const QString& stream = QStringLiteral("0:a:0")) {
    // Raw PCM has no header, so comparing the bytes compares the samples. FFmpeg applies the edit
    // list while decoding, so a lost or changed one shows here even where the packets are equal.
    return FFmpegTool::ffmpeg({QStringLiteral("-i"), path, QStringLiteral("-map"), stream,
                               QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-")});
}

QStringList streamTypes(const QString& path) {
    // One line per stream, without section names. A video stream carried along by mistake would
    // appear as a second entry.
    const QByteArray text =
        FFmpegTool::ffprobe({QStringLiteral("-show_entries"), QStringLiteral("stream=codec_type"),
                             QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    return QString::fromLatin1(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

ConversionRecipe fastRecipe() {
    ConversionRecipe recipe;
    recipe.format = OutputFormat::m4a;
    recipe.fastExtract = true;
    return recipe;
}

// A copy of an AAC-LC file whose decoder configuration announces SBR, as HE-AAC files do.
void writeHighEfficiencyAac(const QString& from, const QString& to) {
    AVFormatContext* opened = nullptr;
    checkFFmpeg(avformat_open_input(&opened, QFile::encodeName(from).constData(), nullptr, nullptr),
                "open");
    // Takes ownership of the opened context, which is closed when this function ends, also when
    // the copy below throws.
    const InputFormatPtr input(opened);
    AVCodecParameters& parameters = *input->streams[0]->codecpar;
    // Object type 5 (SBR), 44.1 kHz core, mono, 88.2 kHz output, then the AAC-LC core.
    const uint8_t config[] = {0x2A, 0x09, 0x88, 0x00};
    av_freep(&parameters.extradata);
    // FFmpeg may read past the end of extradata, so the buffer gets zeroed padding that
    // extradata_size leaves out. It has to come from FFmpeg's allocator, because the format
    // context frees it on closing.
    parameters.extradata =
        static_cast<uint8_t*>(av_mallocz(sizeof config + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(parameters.extradata, config, sizeof config);
    parameters.extradata_size = sizeof config;
    // The packets stay those of the plain AAC-LC source; just the announced configuration differs,
    // so a refusal of the result has to come from reading it.
    M4ARemuxer(to).copy(*input, 0, 0);
}

} // namespace

// The tests share m_dir, which is deleted with the object, and use file names of their own in it.
// The name out.m4a goes to calls that are expected to fail.
class TestFastExtraction : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_aac; // 1.3 s of AAC-LC with the encoder's priming in the edit list
    MediaSource m_source;

    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    // Passes if the extraction throws an AudioError with this code. QFAIL and QCOMPARE return from
    // this helper alone, so the calling test goes on after a failure; an exception of another type
    // leaves the helper and reaches the test runner.
    void expectCode(const MediaSource& source, const ConversionRecipe& recipe, const QString& file,
                    Code code) {
        try {
            FastExtraction::passthrough(source, recipe, file, path("out.m4a"), {});
            QFAIL("the extraction went through");
        } catch (const AudioError& error) {
            QCOMPARE(error.code(), code);
        }
    }

private slots:
    void initTestCase() {
        m_aac = path("source.m4a");
        FFmpegTool::ffmpeg(
            tone(QStringLiteral("sine=frequency=440:sample_rate=44100:duration=1.3")) +
            QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"), m_aac});
        // The source is filled in by hand and not probed. The file to read is a separate argument
        // of passthrough(), which lets the tests pair this one source with other files.
        m_source.relativePath = QStringLiteral("source.m4a");
    }

    void copiesThePacketsUnchanged() {
        const QString out = path("copy.m4a");
        const double duration = FastExtraction::passthrough(m_source, fastRecipe(), m_aac, out, {});
        // 1.3 s at 44.1 kHz are 57330 frames. AAC packets hold 1024 frames and 56 of them would
        // make 57344, so the duration has to leave out both the priming and the filling of the
        // last packet.
        QCOMPARE(duration, 57330 / 44100.0);
        QCOMPARE(audioPackets(out), audioPackets(m_aac));
        QCOMPARE(decoded(out), decoded(m_aac));
        QCOMPARE(streamTypes(out), QStringList{QStringLiteral("audio")});
    }

    void aTrackThatStartsLateStartsAtZero() {
        const QString movie = path("movie.mp4");
        // -itsoffset applies to the input that follows it, so the audio begins half a second after
        // the video.
        FFmpegTool::ffmpeg(
            tone(QStringLiteral("testsrc=size=64x64:rate=10:duration=2")) +
            QStringList{QStringLiteral("-itsoffset"), QStringLiteral("0.5"), QStringLiteral("-i"),
                        m_aac, QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-map"),
                        QStringLiteral("1"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                        QStringLiteral("-c:a"), QStringLiteral("copy"), movie});
        const QString out = path("late.m4a");
        const double duration = FastExtraction::passthrough(m_source, fastRecipe(), movie, out, {});

        const QByteArray start = FFmpegTool::ffprobe(
            {QStringLiteral("-show_entries"), QStringLiteral("stream=start_time,duration"),
             QStringLiteral("-of"), QStringLiteral("csv=p=0"), out});
        const QList<QByteArray> fields = start.trimmed().split(',');
        QCOMPARE(fields.size(), 2);
        QCOMPARE(fields[0].toDouble(), 0.0);
        // ffprobe prints seconds as rounded decimals, so the two durations are compared in whole
        // frames.
        QCOMPARE(qRound(fields[1].toDouble() * 44100), qRound(duration * 44100));
        QCOMPARE(decoded(out), decoded(movie));
        QCOMPARE(streamTypes(out), QStringList{QStringLiteral("audio")});
    }

    void takesTheTrackOfTheSourcesOwnSettings() {
        const QString twoTracks = path("two.m4a");
        // The two tracks differ in pitch and in length, 1 s and 2 s, so the duration alone tells
        // which one was copied.
        FFmpegTool::ffmpeg(tone(QStringLiteral("sine=frequency=440:duration=1")) +
                           tone(QStringLiteral("sine=frequency=880:duration=2")) +
                           QStringList{QStringLiteral("-map"), QStringLiteral("0"),
                                       QStringLiteral("-map"), QStringLiteral("1"),
                                       QStringLiteral("-c:a"), QStringLiteral("aac"), twoTracks});
        MediaSource source = m_source;
        ConversionRecipe recipe = fastRecipe();
        SourceAdjustment adjustment = SourceAdjustment::fromRecipe(recipe);
        // Track numbers count from 0, so this is the second track. The recipe's own trackIndex
        // stays as it was, and the source's adjustment has to win over it.
        adjustment.trackIndex = 1;
        // Adjustments are found by the source's id, written in upper case without braces.
        recipe.sourceAdjustments = QMap<QString, SourceAdjustment>{
            {source.id.toString(QUuid::WithoutBraces).toUpper(), adjustment}};

        const QString out = path("second.m4a");
        const double duration = FastExtraction::passthrough(source, recipe, twoTracks, out, {});
        QVERIFY(qAbs(duration - 2.0) < 0.001);
        QCOMPARE(audioPackets(out), audioPackets(twoTracks, QStringLiteral("0:a:1")));

        // The file has tracks 0 and 1, so 2 is one past the end.
        adjustment.trackIndex = 2;
        recipe.sourceAdjustments->first() = adjustment;
        expectCode(source, recipe, twoTracks, Code::noAudio);
    }

    void refusesSettingsThatChangeTheSamples_data() {
        QTest::addColumn<ConversionRecipe>("recipe");
        QTest::addColumn<bool>("opus");
        const ConversionRecipe base = fastRecipe();
        // Copies the accepted recipe and applies one change, so each row built with it is refused
        // for that setting and no other.
        const auto with = [&](auto change) {
            ConversionRecipe recipe = base;
            change(recipe);
            return recipe;
        };
        QTest::newRow("mp3") << with([](auto& r) { r.format = OutputFormat::mp3; }) << false;
        QTest::newRow("range") << with([](auto& r) { r.range = AudioRange::fromSeconds(0, 1); })
                               << false;
        QTest::newRow("gain") << with([](auto& r) { r.gainDB = 0.5; }) << false;
        QTest::newRow("fade in") << with([](auto& r) { r.fadeIn = 1; }) << false;
        QTest::newRow("fade out") << with([](auto& r) { r.fadeOut = 1; }) << false;
        QTest::newRow("rate") << with([](auto& r) { r.sampleRate = 48000; }) << false;
        QTest::newRow("channels") << with([](auto& r) { r.channels = 1; }) << false;
        QTest::newRow("peak") << with([](auto& r) { r.peakNormalize = true; }) << false;
        QTest::newRow("loudness") << with([](auto& r) { r.targetLUFS = -16.0; }) << false;
        QTest::newRow("size") << with([](auto& r) { r.maxBytes = qint64(1000000); }) << false;
        // The recipe is the accepted one here; the source's isOpus flag is what has to be refused.
        QTest::newRow("opus") << base << true;
    }
    void refusesSettingsThatChangeTheSamples() {
        QFETCH(ConversionRecipe, recipe);
        QFETCH(bool, opus);
        MediaSource source = m_source;
        source.isOpus = opus;
        // The file does not exist: the settings are refused before it is opened.
        expectCode(source, recipe, path("missing.m4a"), Code::invalidSettings);
    }

    void refusesTheSourcesOwnTrim() {
        ConversionRecipe recipe = fastRecipe();
        SourceAdjustment adjustment = SourceAdjustment::fromRecipe(recipe);
        // The recipe itself has no range, so the refusal has to look at the source's adjustment.
        adjustment.range = AudioRange::fromSeconds(0, 0.5);
        recipe.sourceAdjustments = QMap<QString, SourceAdjustment>{
            {m_source.id.toString(QUuid::WithoutBraces).toUpper(), adjustment}};
        expectCode(m_source, recipe, m_aac, Code::invalidSettings);
    }

    void refusesTracksThatAreNotAacLowComplexity() {
        const QString mp3 = path("source.mp3");
        FFmpegTool::ffmpeg(tone(QStringLiteral("sine=duration=0.5")) +
                           QStringList{QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), mp3});
        expectCode(m_source, fastRecipe(), mp3, Code::unsupported);

        const QString he = path("he.m4a");
        writeHighEfficiencyAac(m_aac, he);
        expectCode(m_source, fastRecipe(), he, Code::unsupported);
    }

    void anUnreadableSourceIsAPlatformError() {
        // The same missing path as in refusesSettingsThatChangeTheSamples(), but with settings
        // that pass. The file is opened this time, and the failure is FFmpeg's own error instead
        // of an AudioError.
        QVERIFY_THROWS_EXCEPTION(FFmpegError, FastExtraction::passthrough(m_source, fastRecipe(),
                                                                          path("missing.m4a"),
                                                                          path("out.m4a"), {}));
    }

    void cancelledByTheEndOfTheCopy() {
        std::stop_source stop;
        // Requested before the call, so the result does not depend on how fast the copy runs.
        stop.request_stop();
        QVERIFY_THROWS_EXCEPTION(CancellationError, FastExtraction::passthrough(
                                                        m_source, fastRecipe(), m_aac,
                                                        path("cancelled.m4a"), stop.get_token()));
    }

    void anExtractionIsTaggedLikeAnyM4A() {
        const QString out = path("tagged.m4a");
        FastExtraction::passthrough(m_source, fastRecipe(), m_aac, out, {});
        // Taken before the tags are written into the same file, so that the comparison below can
        // show that tagging left the audio packets alone.
        const QByteArray packets = audioPackets(out);
        MusicTags tags;
        tags.title = QStringLiteral("Extracted");
        tags.track = QStringLiteral("7/12");
        M4ATagWriter::writeM4ATags(out, {tags, std::nullopt}, {});
        const QByteArray items = FFmpegTool::ffprobe(
            {QStringLiteral("-show_entries"), QStringLiteral("format_tags=title,track"),
             QStringLiteral("-of"), QStringLiteral("csv=p=0"), out});
        QCOMPARE(items.trimmed(), QByteArray("Extracted,7"));
        QCOMPARE(audioPackets(out), packets);
        QCOMPARE(decoded(out), decoded(m_aac));
    }
};

QTEST_GUILESS_MAIN(TestFastExtraction)
#include "tst_FastExtraction.moc"
