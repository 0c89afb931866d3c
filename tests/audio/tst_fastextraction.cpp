/*
 * Runs the fast extraction of AAC-LC tracks against real files and checks that the audio comes out
 * unaltered. Sources are encoded or muxed into a temporary workspace, passed to the extraction,
 * and the result is read back three ways: as packet checksums, as decoded samples and through the
 * media probe. Refusals are checked by the error code or exception type thrown. The tests share
 * one AAC source, which has to be written before any of them runs, and each names its own files in
 * the common folder.
 */
#include "AudioError.h"
#include "CancellationError.h"
#include "DecodedAudio.h"
#include "FFmpegError.h"
#include "FFmpegPointers.h"
#include "FastExtraction.h"
#include "M4ARemuxer.h"
#include "M4ATagWriter.h"
#include "MediaFixtures.h"
#include "MediaProbe.h"
#include "TestFiles.h"
#include "TestSignal.h"
#include "UuidText.h"
#include "Workspace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

namespace {

using Code = AudioError::Code;

// Input arguments for FFmpeg's built-in signal generator. Lists from several calls can be added
// together, and each then becomes a further input, numbered from 0 in order for -map.
QStringList generated(const QString& filter) {
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), filter};
}

// The file's streams as "type start" (start in seconds), in order.
QStringList streams(const QString& path) {
    // The raw pointer is handed to the owning one only after the open succeeded. On failure FFmpeg
    // frees the context itself, so there is nothing to release when checkFFmpeg throws.
    AVFormatContext* opened = nullptr;
    checkFFmpeg(avformat_open_input(&opened, QFile::encodeName(path).constData(), nullptr, nullptr),
                "open");
    const InputFormatPtr input(opened);
    checkFFmpeg(avformat_find_stream_info(input.get(), nullptr), "probe");
    QStringList described;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream& stream = *input->streams[i];
        // The start is counted in ticks of the stream's own time base, so it is multiplied by that
        // base to get seconds. QString::number keeps six significant digits, which is why expected
        // values are written like "audio 0.476009".
        described.append(
            QString::fromLatin1(av_get_media_type_string(stream.codecpar->codec_type)) +
            QLatin1Char(' ') +
            QString::number(double(stream.start_time) * av_q2d(stream.time_base)));
    }
    return described;
}

// The baseline the extraction accepts: M4A output with the fast path on and everything else at its
// default. Refusal tests change one setting from here, so a refusal can be put down to that
// setting.
ConversionRecipe fastRecipe() {
    ConversionRecipe recipe;
    recipe.format = OutputFormat::m4a;
    recipe.fastExtract = true;
    return recipe;
}

// The recipe with the source's own settings changed.
ConversionRecipe adjustedFor(const MediaSource& source,
                             const std::function<void(SourceAdjustment&)>& change) {
    ConversionRecipe recipe = fastRecipe();
    // Starting from the recipe's own values means the adjustment differs only in what the callback
    // changes. It is stored under the source's id as text, so it has to be used with the same
    // source it was built for.
    SourceAdjustment adjustment = SourceAdjustment::fromRecipe(recipe);
    change(adjustment);
    recipe.sourceAdjustments = QMap<QString, SourceAdjustment>{{uuidText(source.id), adjustment}};
    return recipe;
}

// A copy of an AAC-LC file whose decoder configuration announces SBR, as HE-AAC files do.
void writeHighEfficiencyAac(const QString& from, const QString& to) {
    AVFormatContext* opened = nullptr;
    checkFFmpeg(avformat_open_input(&opened, QFile::encodeName(from).constData(), nullptr, nullptr),
                "open");
    const InputFormatPtr input(opened);
    checkFFmpeg(avformat_find_stream_info(input.get(), nullptr), "probe");
    // The audio must be stream 0 of the input, as it is in the shared source. Only the
    // configuration held in memory is replaced; the file being read stays as it was.
    AVCodecParameters& parameters = *input->streams[0]->codecpar;
    // Object type 5 (SBR), 44.1 kHz core, mono, 88.2 kHz output, then the AAC-LC core.
    const uint8_t config[] = {0x2A, 0x09, 0x88, 0x00};
    // The parameters own this buffer and FFmpeg frees it when the input closes, so the new one
    // must come from FFmpeg's allocator. The zeroed padding after the bytes is required because
    // its bit readers may read past the end; extradata_size leaves the padding out.
    av_freep(&parameters.extradata);
    parameters.extradata =
        static_cast<uint8_t*>(av_mallocz(sizeof config + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(parameters.extradata, config, sizeof config);
    parameters.extradata_size = sizeof config;
    M4ARemuxer(to).copy(*input, 0, 0);
}

} // namespace

// Qt Test runs the private slots in order, initTestCase first. The helpers above them are not
// slots, so they are not run as tests.
class FastExtractionTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Members are initialised in the order declared: the workspace path needs the temporary
    // folder, and the source fixtures need the workspace. They are destroyed in reverse, so the
    // folder is removed last. Keep this order.
    Workspace m_workspace{m_dir.filePath(QStringLiteral("workspace"))};
    MediaFixtures m_sources{m_workspace.sources()};
    MediaFixtures m_scratch{m_dir.path()};
    // 1.500703 s of AAC-LC with the encoder's priming in an edit list in samples: a length no
    // edit list in milliseconds can hold.
    MediaSource m_aac;

    QString inSources(const QString& name) const {
        return QDir(m_workspace.sources()).filePath(name);
    }
    QString output(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    // A source whose file FFmpeg makes from the arguments.
    MediaSource made(const QString& name, const QStringList& arguments) const {
        // The name goes last because FFmpeg takes the final argument as its output. The same name
        // becomes the source's path relative to the workspace's sources.
        m_sources.ffmpeg(arguments + QStringList{name});
        MediaSource source;
        source.relativePath = name;
        return source;
    }

    // Every packet of one audio stream with its timestamps, duration and checksum.
    QByteArray audioPackets(const QString& path, const QString& stream = QStringLiteral("0:a:0")) {
        // The list has the same file name on each call, so it is read into memory before
        // returning. That lets one comparison call this twice for two different files.
        QByteArray packets;
        const QString list = m_scratch.ffmpeg({"-i", path, "-map", stream, "-c", "copy", "-f",
                                               "framemd5", QStringLiteral("packets.txt")});
        for (const QByteArray& line : TestFiles::read(list).split('\n')) {
            // Lines starting with # are headers describing the streams and not packets, so they
            // may differ between files whose packets are equal.
            if (!line.startsWith('#'))
                packets += line + '\n';
        }
        return packets;
    }

    // The size and checksum of every packet of the file's first audio track, with the options
    // given applied to the copy.
    QStringList payloads(const QString& path, const QStringList& options = {}) {
        const QString list =
            m_scratch.ffmpeg(QStringList{"-i", path, "-map", "0:a:0", "-c", "copy"} + options +
                             QStringList{"-f", "framemd5", "payloads.txt"});
        QStringList found;
        for (const QByteArray& line : TestFiles::read(list).split('\n')) {
            // The columns are stream, dts, pts, duration, size and checksum. Taking only the last
            // two lets files with different timestamps be compared. The size test also drops the
            // empty piece after the final newline.
            const QList<QByteArray> fields = line.split(',');
            if (!line.startsWith('#') && fields.size() >= 6) // side data may follow
                found.append(QString::fromLatin1(fields[4].trimmed() + ' ' + fields[5].trimmed()));
        }
        return found;
    }

    // Returns the length in seconds, which the tests check against sample counts divided by 44100.
    double extract(const MediaSource& source, const ConversionRecipe& recipe,
                   const QString& destination, const std::stop_token& cancel = {}) const {
        return FastExtraction::passthrough(source, recipe, m_workspace, destination, cancel);
    }

    // Expects an AudioError with this code. Other exception types are not caught here and pass on
    // to the calling test, so a missing file's FFmpegError cannot be taken for a refusal. A failed
    // check returns from this helper only, and the caller goes on with its next line.
    void expectCode(const MediaSource& source, const ConversionRecipe& recipe, Code code) {
        try {
            extract(source, recipe, output("refused.m4a"));
            QFAIL("the extraction went through");
        } catch (const AudioError& error) {
            QCOMPARE(error.code(), code);
        }
    }

private slots:
    void initTestCase() {
        m_workspace.prepare();
        // 66181 samples are 64 AAC packets of 1024 and 645 more, so the end of the audio falls
        // inside a packet and the exact length has to come from the container's timing.
        m_sources.write(QStringLiteral("source.m4a"), MediaFixtures::Format::m4a,
                        TestSignal::sweep(66181, 2, 44100), 44100, 2);
        m_aac.relativePath = QStringLiteral("source.m4a");
    }

    void copiesThePacketsUnchanged() {
        const QString out = output("copy.m4a");
        const double duration = extract(m_aac, fastRecipe(), out);
        // Rounded to milliseconds the length would be 1.501 s, or about 66194 samples, 13 too
        // many. QCOMPARE allows doubles only a tiny relative difference, so such rounding fails
        // here.
        QCOMPARE(duration, 66181 / 44100.0);
        QCOMPARE(audioPackets(out), audioPackets(inSources(m_aac.relativePath)));
        QCOMPARE(streams(out), QStringList{QStringLiteral("audio 0")});

        const DecodedAudio copy = decodeWithFFmpeg(out);
        QCOMPARE(copy.frames, qint64(66181));
        // Equal packets alone do not show that the priming is still skipped. Decoding both files
        // does, since a lost edit list would shift or lengthen the samples.
        QVERIFY(copy.samples == decodeWithFFmpeg(inSources(m_aac.relativePath)).samples);
        QCOMPARE(MediaProbe().inspect(out, std::nullopt, std::nullopt).duration, duration);
    }

    // A raw AAC stream carries its decoder configuration in each frame's header instead.
    void copiesAnAdtsStream() {
        m_sources.write(QStringLiteral("raw.aac"), MediaFixtures::Format::adts,
                        TestSignal::sweep(66181, 2, 44100), 44100, 2);
        MediaSource raw;
        raw.relativePath = QStringLiteral("raw.aac");
        const QString out = output("raw.m4a");
        const double duration = extract(raw, fastRecipe(), out);

        const DecodedAudio source = decodeWithFFmpeg(inSources(raw.relativePath));
        const DecodedAudio copy = decodeWithFFmpeg(out);
        // The expected length is what the raw stream itself decodes to and not 66181, because ADTS
        // has no edit list to cut the encoder's priming and padding.
        QCOMPARE(copy.frames, source.frames);
        QVERIFY(copy.samples == source.samples);
        QCOMPARE(duration, double(source.frames) / 44100);
        // The filter strips the ADTS header from each source frame, leaving the bare payload that
        // an M4A stores. Without it the sizes and checksums would differ although the audio is the
        // same. Timestamps are left out, as the two containers count time differently.
        QCOMPARE(payloads(out), payloads(inSources(raw.relativePath), {"-bsf:a", "aac_adtstoasc"}));
        QCOMPARE(MediaProbe().inspect(out, std::nullopt, std::nullopt).tracks.first().codec,
                 QStringLiteral("aac "));
    }

    void aTrackThatStartsLateStartsAtZero() {
        // The offset applies to the input that follows it, so the video starts at 0 and the audio
        // about half a second later. The video is mapped first, so the audio is not stream 0 of
        // the movie.
        const MediaSource movie =
            made(QStringLiteral("movie.mp4"),
                 generated(QStringLiteral("testsrc=size=64x64:rate=10:duration=2")) +
                     QStringList{
                         QStringLiteral("-itsoffset"), QStringLiteral("0.5"), QStringLiteral("-i"),
                         inSources(m_aac.relativePath), QStringLiteral("-map"), QStringLiteral("0"),
                         QStringLiteral("-map"), QStringLiteral("1"), QStringLiteral("-c:v"),
                         QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("copy")});
        const QString out = output("late.m4a");
        const double duration = extract(movie, fastRecipe(), out);

        // Confirms that the fixture really starts late; otherwise the zero start checked next
        // would prove nothing.
        QVERIFY(streams(inSources(movie.relativePath)).contains(QStringLiteral("audio 0.476009")));
        QCOMPARE(streams(out), QStringList{QStringLiteral("audio 0")});
        const DecodedAudio copy = decodeWithFFmpeg(out);
        // The product of seconds and rate can land a hair beside a whole number, so it is rounded
        // before the comparison.
        QCOMPARE(copy.frames, qRound64(duration * 44100));
        QVERIFY(copy.samples == decodeWithFFmpeg(inSources(movie.relativePath)).samples);
    }

    void takesTheTrackOfTheSourcesOwnSettings() {
        const MediaSource twoTracks = made(
            QStringLiteral("two.m4a"),
            generated(QStringLiteral("sine=frequency=440:duration=1")) +
                generated(QStringLiteral("sine=frequency=880:duration=2")) +
                QStringList{QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-map"),
                            QStringLiteral("1"), QStringLiteral("-c:a"), QStringLiteral("aac")});
        const QString out = output("second.m4a");
        // The two tones last 1 s and 2 s, so the length alone tells which track was taken. Index 1
        // is the second track, as counting starts at 0.
        const double duration =
            extract(twoTracks, adjustedFor(twoTracks, [](auto& a) { a.trackIndex = 1; }), out);
        QVERIFY(qAbs(duration - 2.0) < 0.001);
        // Mapping a single track makes it stream 0 of the packet list, so the source's second
        // track can be compared line by line with the only track of the copy.
        QCOMPARE(audioPackets(out),
                 audioPackets(inSources(twoTracks.relativePath), QStringLiteral("0:a:1")));

        // Two tracks have the indexes 0 and 1, so 2 is the first one past the end. This and a
        // negative index are reported as missing audio and do not fall back to another track.
        expectCode(twoTracks, adjustedFor(twoTracks, [](auto& a) { a.trackIndex = 2; }),
                   Code::noAudio);
        expectCode(twoTracks, adjustedFor(twoTracks, [](auto& a) { a.trackIndex = -1; }),
                   Code::noAudio);
    }

    void refusesSettingsThatChangeTheSamples_data() {
        QTest::addColumn<ConversionRecipe>("recipe");
        QTest::addColumn<bool>("opus");
        // Each row is the accepted recipe with one setting changed. The opus row keeps the recipe
        // as it is, since there the refusal depends on the source.
        const auto with = [](const std::function<void(ConversionRecipe&)>& change) {
            ConversionRecipe recipe = fastRecipe();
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
        QTest::newRow("opus") << fastRecipe() << true;
    }
    void refusesSettingsThatChangeTheSamples() {
        QFETCH(ConversionRecipe, recipe);
        QFETCH(bool, opus);
        // No such file: the settings are refused before the file is opened.
        MediaSource source;
        source.relativePath = QStringLiteral("missing.m4a");
        source.isOpus = opus;
        expectCode(source, recipe, Code::invalidSettings);
    }

    void refusesTheSourcesOwnTrimAndGain() {
        // The recipe's own range and gain stay at their defaults here, so the refusal can only
        // come from the settings stored for this source.
        expectCode(m_aac,
                   adjustedFor(m_aac, [](auto& a) { a.range = AudioRange::fromSeconds(0, 0.5); }),
                   Code::invalidSettings);
        expectCode(m_aac, adjustedFor(m_aac, [](auto& a) { a.gainDB = -3; }),
                   Code::invalidSettings);
    }

    void refusesTracksThatAreNotAacLowComplexity() {
        const MediaSource mp3 =
            made(QStringLiteral("source.mp3"),
                 generated(QStringLiteral("sine=duration=0.5")) +
                     QStringList{QStringLiteral("-c:a"), QStringLiteral("libmp3lame")});
        expectCode(mp3, fastRecipe(), Code::unsupported);

        MediaSource he;
        he.relativePath = QStringLiteral("he.m4a");
        // The copy is made from the source the other tests extract successfully, with only its
        // decoder configuration replaced, so the announced profile is what gets it refused.
        writeHighEfficiencyAac(inSources(m_aac.relativePath), inSources(he.relativePath));
        expectCode(he, fastRecipe(), Code::unsupported);
    }

    void anUnreadableSourceIsAPlatformError() {
        MediaSource missing;
        missing.relativePath = QStringLiteral("missing.m4a");
        QVERIFY_THROWS_EXCEPTION(FFmpegError,
                                 extract(missing, fastRecipe(), output("missing-out.m4a")));

        // A list naming another file is read as no input, even when that file is at hand.
        MediaSource list;
        list.relativePath = QStringLiteral("list.m4a");
        // The named file is a valid source in the same folder, so following the list would
        // succeed. The exception therefore shows that the list was not followed.
        TestFiles::write(inSources(list.relativePath),
                         "ffconcat version 1.0\nfile " + QFile::encodeName(m_aac.relativePath));
        QVERIFY_THROWS_EXCEPTION(FFmpegError, extract(list, fastRecipe(), output("list-out.m4a")));
    }

    void cancelledByTheEndOfTheCopy() {
        std::stop_source stop;
        // The stop is requested before the call, so the outcome does not depend on timing. The
        // test fixes that the call ends in a CancellationError, not at which point it is noticed.
        stop.request_stop();
        QVERIFY_THROWS_EXCEPTION(
            CancellationError,
            extract(m_aac, fastRecipe(), output("cancelled.m4a"), stop.get_token()));
    }

    void anExtractionIsTaggedLikeAnyM4A() {
        const QString out = output("tagged.m4a");
        extract(m_aac, fastRecipe(), out);
        // Taken before tagging, because the tags are written into this same file and the untagged
        // state can't be read afterwards.
        const QByteArray packets = audioPackets(out);
        MusicTags tags;
        tags.title = QStringLiteral("Extracted");
        tags.track = QStringLiteral("7/12");
        M4ATagWriter::writeM4ATags(out, {tags, std::nullopt}, {});
        const MusicTags probed = MediaProbe().inspect(out, std::nullopt, std::nullopt).tags;
        QCOMPARE(probed.title, tags.title);
        // The track was given as "7/12"; the probe reports the number without the total.
        QCOMPARE(probed.track, QStringLiteral("7"));
        QCOMPARE(audioPackets(out), packets);
        // Still exactly 66181 frames, so writing the tags kept the timing that trims priming and
        // padding.
        QCOMPARE(decodeWithFFmpeg(out).frames, qint64(66181));
    }
};

// Creates main with a QCoreApplication, so the test needs no display. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(FastExtractionTest)
#include "tst_fastextraction.moc"
