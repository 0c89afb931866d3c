/*
 * Runs AudioPipeline on real files in a temporary workspace and checks the library item, the
 * written audio, the progress reports and what is left on disk. initTestCase() makes and imports
 * the shared sources; run() converts on the calling thread and collects the reports, which shape()
 * shortens for comparison. The metadata resolver notes what it was asked about. A finished
 * conversion leaves a journal record until acknowledgePromotion() is called, so tests acknowledge
 * what they convert, and init() clears lists, work files and journal before each test and data
 * row.
 */
#include "AudioError.h"
#include "AudioPipeline.h"
#include "AwaitTask.h"
#include "CancellationError.h"
#include "DecodedAudio.h"
#include "FaultyFileSystem.h"
#include "LoudnessMeter.h"
#include "MediaFixtures.h"
#include "MediaProbe.h"
#include "Outcome.h"
#include "PCMStream.h"
#include "TestFiles.h"
#include "TestSignal.h"
#include "Tone.h"
#include "UuidText.h"
#include "Watchdog.h"
#include "WriterRows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>

namespace {

// The rate of the shared fixtures apart from m_highRate, and so the output rate where a recipe
// sets none.
constexpr int sourceRate = 44100;
const QString resolvedTitle = QStringLiteral("Resolved");

// The reports in short: fixed reports keep their fraction, and a pass's run of rising
// fractions becomes one "stage..." entry. A fraction that falls within its run or leaves
// (0, 0.94] shows as an entry starting with "!".
QStringList shape(const QList<PipelineProgress>& reports) {
    QStringList shape;
    const PipelineProgress* previous = nullptr;
    for (const PipelineProgress& report : reports) {
        const QString stage = rawValue(report.stage);
        // A report of 0 is the start of an attempt and not part of a pass. For example, converting
        // at 0, 0.3 and 0.8, validating at 0.95 and ready at 1 give "converting 0",
        // "converting...", "validating 0.95" and "ready 1".
        const bool pass =
            (report.stage == JobState::converting || report.stage == JobState::analyzing) &&
            report.fraction > 0;
        // The order of these tests matters: a fraction above the limit is flagged even as the
        // first of its run, and a run opens after another stage or after a 0. A fraction equal to
        // the one before or above it adds no entry.
        if (!pass)
            shape.append(stage + QLatin1Char(' ') + QString::number(report.fraction));
        else if (report.fraction > 0.94)
            shape.append(QStringLiteral("! above 0.94: ") + QString::number(report.fraction));
        else if (!previous || previous->stage != report.stage || previous->fraction <= 0)
            shape.append(stage + QStringLiteral("..."));
        else if (report.fraction < previous->fraction)
            shape.append(QStringLiteral("! falls to ") + QString::number(report.fraction));
        // Points into the caller's list, which does not change during the loop.
        previous = &report;
    }
    return shape;
}

// The entries as shape() spells them. A plain conversion gives started, converting, validating,
// ready; normalising puts analyzing after started, and another attempt at a size target begins
// with started again.
const QString started = QStringLiteral("converting 0");
const QString converting = QStringLiteral("converting...");
const QString analyzing = QStringLiteral("analyzing...");
const QString validating = QStringLiteral("validating 0.95");
const QString ready = QStringLiteral("ready 1");

// Everything but the format keeps its default. Tests that want MP3 at the default settings use a
// plain ConversionRecipe instead.
ConversionRecipe recipeFor(OutputFormat format) {
    ConversionRecipe recipe;
    recipe.format = format;
    return recipe;
}

ConversionJob jobOf(QList<MediaSource> sources, ConversionRecipe recipe) {
    ConversionJob job;
    job.sources = std::move(sources);
    job.recipe = std::move(recipe);
    return job;
}

// One source of a merge as the pipeline should render it.
struct MergedPart {
    MediaSource source;
    AudioRange range;
    double gainDB;
    double fadeIn;
    double fadeOut;
};

// The merge worked out from the sources decoded on their own: each part's trimmed samples at the
// output's rate, shaped by its gain and linear fades (none longer than half the part), then the
// parts overlapped by `crossFrames`, the earlier part fading out as the later one fades in.
std::vector<float> expectedMerge(const Workspace& workspace, const QList<MergedPart>& parts,
                                 double rate, int channels, qint64 crossFrames) {
    std::vector<float> out;
    // Index into interleaved samples: in stereo, frame 3 of the second channel is 3 * 2 + 1 = 7.
    const auto at = [channels](std::size_t frame, int c) {
        return frame * std::size_t(channels) + std::size_t(c);
    };
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const MergedPart& part = parts[i];
        std::vector<float> samples;
        // Decoding, trimming and resampling are left to makeStream(); gain, fades and overlap are
        // worked out independently below.
        const auto stream = makeStream(workspace.sourceURL(part.source), part.source, part.range,
                                       rate, channels, 0, {});
        while (const auto block = stream->next())
            samples.insert(samples.end(), block->begin(), block->end());
        // The length asked for, not the number of samples received: the fade-out is measured back
        // from this end.
        const qint64 length = qRound64(part.range.duration() * rate);
        // The cap for both fades, in seconds. A part of 1 s with a fade of 0.8 s would fade for
        // 0.5 s, so fade-in and fade-out meet in the middle at most.
        const double half = double(length) / rate / 2;
        const double inCap = std::min(half, part.fadeIn);
        const double outCap = std::min(half, part.fadeOut);
        // Decibels to an amplitude factor: -6 dB gives about 0.501, 3 dB about 1.413.
        const float gain = float(std::pow(10.0, part.gainDB / 20));
        for (std::size_t t = 0; t < samples.size() / std::size_t(channels); ++t) {
            // The lower of the two ramps counts. A fade-in of 0.3 s at 44.1 kHz rises from 0 at
            // frame 0 to 1 at frame 13230. A fade of zero length is skipped, as it would divide by
            // zero.
            double fade = 1;
            if (inCap > 0)
                fade = std::min(fade, double(t) / rate / inCap);
            if (outCap > 0)
                fade = std::min(fade, double(length - qint64(t)) / rate / outCap);
            for (int c = 0; c < channels; ++c) {
                float& sample = samples[at(t, c)];
                // The fade-out ramp turns negative if the stream delivers more frames than the
                // range asks for, hence the lower bound of 0. Each part is clamped by itself,
                // before it is mixed with its neighbour.
                sample = std::clamp(gain * sample * float(std::max(fade, 0.0)), -1.0f, 1.0f);
            }
        }
        std::size_t first = 0;
        if (i > 0) {
            // The frame of the output where the later part begins. With 52920 frames written and a
            // crossfade of 6615 it is 46305. Both parts must be at least as long as the crossfade,
            // or the unsigned subtraction and the indices below run out of range.
            const std::size_t overlap =
                out.size() / std::size_t(channels) - std::size_t(crossFrames);
            for (std::size_t k = 0; k < std::size_t(crossFrames); ++k) {
                // Rises from exactly 0 to exactly 1 over the crossfade, so its first frame is all
                // earlier part and its last all later part; the two weights add up to 1. The lower
                // bound of 1 avoids a division by zero for a single frame.
                const float w = float(k) / float(std::max<qint64>(crossFrames - 1, 1));
                for (int c = 0; c < channels; ++c)
                    out[at(overlap + k, c)] =
                        samples[at(k, c)] * w + out[at(overlap + k, c)] * (1 - w);
            }
            // These frames are already mixed into the output, so just the rest of the part is
            // appended.
            first = std::size_t(crossFrames);
        }
        out.insert(out.end(), samples.begin() + qsizetype(at(first, 0)), samples.end());
    }
    return out;
}

// The peak over all channels regardless of sign, or 0 without samples.
double largestSample(const std::vector<float>& samples) {
    double largest = 0;
    for (const float sample : samples)
        largest = std::max(largest, double(std::fabs(sample)));
    return largest;
}

} // namespace

class AudioPipelineTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Members are initialised in the order of their declaration: the workspace needs the
    // directory, the fixtures and m_pipeline need the workspace. Moving these fields would use one
    // before it exists.
    Workspace m_workspace{m_dir.filePath(QStringLiteral("workspace"))};
    MediaFixtures m_fixtures{m_workspace.sources()};
    MediaSource m_tone;         // 1.5 s of stereo 44.1 kHz WAV, imported as "Interview.final.wav"
    MediaSource m_aac;          // 1.200023 s of stereo AAC-LC in M4A: no whole millisecond
    MediaSource m_highRate;     // 0.5 s at 96 kHz
    MediaSource m_surround;     // the tone with a track of three channels
    QList<MediaSource> m_parts; // 0.5, 0.7 and 0.6 s, each one constant level per channel
    QList<MediaSource> m_resolvedFor;  // what the metadata resolver was asked about
    QList<PipelineProgress> m_reports; // what the running conversion reported

    AudioPipeline::MetadataResolver resolver() {
        // The lambda holds a pointer to this test object, so a pipeline that uses it must not
        // outlive the object. It gives every source the same title, which makes the tag easy to
        // recognise in an output.
        return [this](const MediaSource& source, const ConversionRecipe&) {
            m_resolvedFor.append(source);
            ResolvedMetadata metadata;
            metadata.tags.title = resolvedTitle;
            return metadata;
        };
    }

    AudioPipeline m_pipeline{m_workspace, resolver()};

    MediaSource imported(const QString& file, const QString& originalName) const {
        // The name on disk and the name at import are separate: tone.wav is known as
        // "Interview.final.wav", and output names are built from the latter.
        return MediaProbe().inspect(m_workspace.sources() + QLatin1Char('/') + file, originalName,
                                    file);
    }

    MediaSource written(const QString& file, MediaFixtures::Format format,
                        const std::vector<float>& samples, int rate, int channels) const {
        // The file is written and then probed, so the returned source carries what was found in
        // the file, such as the duration the merge tests use.
        m_fixtures.write(file, format, samples, rate, channels);
        return imported(file, file);
    }

    // Runs the job on the calling thread; `onReport` sees each report before it is collected.
    LibraryItem run(const ConversionJob& job,
                    const std::function<void(const PipelineProgress&)>& onReport = {},
                    const std::stop_token& stop = {}, const AudioPipeline* pipeline = nullptr) {
        // Tests pass a pipeline of their own to get a faulty file system, a failing resolver or a
        // fixed thread choice; without one, the shared m_pipeline runs the job.
        return (pipeline ? *pipeline : m_pipeline)
            .convertNow(
                job,
                [&](const PipelineProgress& report) {
                    // Calling an empty std::function would throw, and most tests pass none.
                    if (onReport)
                        onReport(report);
                    // Reports of several runs add up here, so a test that converts twice and
                    // compares the second run clears the list in between.
                    m_reports.append(report);
                },
                stop);
    }

    // What "Temporary" holds besides its backup-exclusion tag.
    QStringList workFiles() const {
        QStringList names = TestFiles::entries(m_workspace.temporary());
        names.removeAll(QStringLiteral("CACHEDIR.TAG"));
        return names;
    }

    // The journal keeps one JSON file per promotion, named after the job's id.
    bool hasRecord(const QUuid& id) const {
        return QFileInfo::exists(m_workspace.journal() + QLatin1Char('/') + uuidText(id) +
                                 QStringLiteral(".json"));
    }

    QString inLibrary(const QString& name) const {
        return m_workspace.library() + QLatin1Char('/') + name;
    }

private slots:
    void initTestCase() {
        m_workspace.prepare();
        m_fixtures.write(QStringLiteral("tone.wav"), MediaFixtures::Format::wav,
                         makeTone(qint64(1.5 * sourceRate), 2, sourceRate, 1000, 0.1f), sourceRate,
                         2);
        m_tone = imported(QStringLiteral("tone.wav"), QStringLiteral("Interview.final.wav"));
        m_aac = written(QStringLiteral("music.m4a"), MediaFixtures::Format::m4a,
                        TestSignal::sweep(52921, 2, sourceRate), sourceRate, 2);
        m_highRate = written(QStringLiteral("high.wav"), MediaFixtures::Format::wav,
                             makeTone(48000, 2, 96000, 1000, 0.5f), 96000, 2);
        // The probe refuses such files; a stored source may still claim one.
        m_surround = m_tone;
        // Just the description claims three channels; the file is still the stereo tone. A refusal
        // therefore has to come from the stored source.
        m_surround.tracks.first().channels = 3;
        const double lengths[] = {0.5, 0.7, 0.6};
        // The levels are 0.125, 0.25 and 0.375, negated in the second channel. They are multiples
        // of 1/32768, so a 16-bit file holds them without rounding and a merge can be compared
        // sample by sample.
        for (int i = 0; i < 3; ++i) {
            const float level = 0.125f * float(i + 1);
            m_parts.append(
                written(QStringLiteral("part%1.wav").arg(i), MediaFixtures::Format::wav,
                        TestSignal::constant(qRound64(lengths[i] * sourceRate), {level, -level}),
                        sourceRate, 2));
        }
    }

    // Whatever a failed test left behind must not fail the next one.
    void init() {
        m_resolvedFor.clear();
        m_reports.clear();
        for (const QString& name : workFiles())
            QVERIFY(QFile::remove(m_workspace.temporary() + QLatin1Char('/') + name));
        // A record left behind would also be picked up by recoverPromotions(), where one test
        // expects exactly one item. removeRecursively() succeeds as well if the folder does not
        // exist.
        QVERIFY(QDir(m_workspace.journal()).removeRecursively());
    }

    void convertsToEveryFormat_data() {
        QTest::addColumn<OutputFormat>("format");
        QTest::addColumn<double>("sampleRate");
        QTest::addColumn<qint64>("channels");
        QTest::addColumn<qint64>("bitDepth");
        QTest::addColumn<QString>("codec"); // as FFmpeg names it
        QTest::addColumn<bool>("tagged");

        // A rate or channel count of 0 keeps the source's 44.1 kHz or two channels. Rows marked as
        // not tagged also expect that the resolver is not asked at all.
        QTest::newRow("mp3") << OutputFormat::mp3 << 0.0 << qint64(0) << qint64(16) << "mp3"
                             << true;
        QTest::newRow("m4a") << OutputFormat::m4a << 0.0 << qint64(0) << qint64(16) << "aac"
                             << true;
        QTest::newRow("wav") << OutputFormat::wav << 0.0 << qint64(0) << qint64(16) << "pcm_s16le"
                             << false;
        QTest::newRow("aiff") << OutputFormat::aiff << 0.0 << qint64(0) << qint64(16) << "pcm_s16be"
                              << false;
        QTest::newRow("mp3 mono at 48 kHz")
            << OutputFormat::mp3 << 48000.0 << qint64(1) << qint64(16) << "mp3" << true;
        QTest::newRow("24-bit aiff")
            << OutputFormat::aiff << 0.0 << qint64(0) << qint64(24) << "pcm_s24be" << false;
    }
    void convertsToEveryFormat() {
        QFETCH(OutputFormat, format);
        QFETCH(double, sampleRate);
        QFETCH(qint64, channels);
        QFETCH(qint64, bitDepth);
        QFETCH(QString, codec);
        QFETCH(bool, tagged);
        ConversionRecipe recipe = recipeFor(format);
        recipe.sampleRate = sampleRate;
        recipe.channels = channels;
        recipe.bitDepth = bitDepth;
        const ConversionJob job = jobOf({m_tone}, recipe);
        const double rate = sampleRate != 0 ? sampleRate : sourceRate;
        const qint64 outputChannels = channels != 0 ? channels : 2;

        const LibraryItem item = run(job);
        // The expected name is the import name without its last suffix, the first eight characters
        // of the job's id, and the format as the suffix.
        const QString name = QStringLiteral("Interview.final-") + uuidText(job.id).left(8) +
                             QLatin1Char('.') + rawValue(format);
        const QString path = inLibrary(name);
        QCOMPARE(item.id, job.id);
        QCOMPARE(item.fileName, name);
        QCOMPARE(item.title, QStringLiteral("Interview.final"));
        QCOMPARE(item.format, format);
        QCOMPARE(item.duration, 1.5); // gapless: the encoder's delay and padding are signalled
        QCOMPARE(item.bytes, QFileInfo(path).size());
        QCOMPARE(item.sampleRate, rate);
        QCOMPARE(item.channels, outputChannels);
        // Both are seconds, and a minute leaves room for a slow machine.
        QCOMPARE_LE(std::fabs(item.createdAt - ReferenceDate::now()), 60.0);
        QVERIFY(!item.exported);
        QVERIFY(!item.loudness);

        const DecodedAudio decoded = decodeWithFFmpeg(path);
        QCOMPARE(decoded.codec, codec);
        QCOMPARE(decoded.sampleRate, int(rate));
        QCOMPARE(decoded.channels, int(outputChannels));
        // 66150 frames at 44.1 kHz and 72000 at 48 kHz. For the lossy formats this holds only if
        // the decoder is told how much of the first and last packets to drop.
        QCOMPARE(decoded.frames, qRound64(1.5 * rate));
        QCOMPARE(MediaProbe().inspect(path, std::nullopt, std::nullopt).tags.title,
                 tagged ? resolvedTitle : QString());
        QCOMPARE(m_resolvedFor.size(), tagged ? 1 : 0);
        if (tagged)
            QCOMPARE(m_resolvedFor.first().id, m_tone.id);

        QCOMPARE(shape(m_reports), (QStringList{started, converting, validating, ready}));
        QCOMPARE(workFiles(), QStringList());
        QVERIFY(hasRecord(job.id));
        // Acknowledging removes the record and must leave the finished file in the library.
        m_workspace.acknowledgePromotion(job.id);
        QVERIFY(!hasRecord(job.id));
        QVERIFY(QFileInfo::exists(path));
    }

    // Encoding and tagging both keep an M4A's length to the sample.
    void anM4AKeepsItsLengthToTheSample() {
        // 66181 frames are 64 AAC packets of 1024 and 645 frames more, so the last packet is
        // partly filling that must not be counted.
        const MediaSource odd = written(QStringLiteral("odd.wav"), MediaFixtures::Format::wav,
                                        TestSignal::sweep(66181, 2, sourceRate), sourceRate, 2);
        const LibraryItem item = run(jobOf({odd}, recipeFor(OutputFormat::m4a)));
        m_workspace.acknowledgePromotion(item.id);
        QCOMPARE(item.duration, 66181.0 / sourceRate);
        QCOMPARE(decodeWithFFmpeg(inLibrary(item.fileName)).frames, qint64(66181));
    }

    void aSizeTargetRetriesAtConstantBitrate() {
        ConversionRecipe plain;
        plain.bitrate = 128;
        const LibraryItem reference = run(jobOf({m_tone}, plain));
        m_workspace.acknowledgePromotion(reference.id);

        // 192 kbit/s is too big; 128 kbit/s gives exactly the reference, which fits.
        ConversionRecipe recipe;
        recipe.vbr = true;
        // The limit is exactly the size of the reference, so a file as large as the limit has to
        // count as fitting.
        recipe.maxBytes = reference.bytes;
        m_reports.clear();
        const LibraryItem item = run(jobOf({m_tone}, recipe));
        m_workspace.acknowledgePromotion(item.id);
        QCOMPARE(item.bytes, reference.bytes);
        const QByteArray bytes = TestFiles::read(inLibrary(item.fileName));
        // Equal bytes mean that the retry is the very conversion a plain 128 kbit/s recipe gives,
        // although this recipe asks for a variable bitrate.
        QCOMPARE(bytes, TestFiles::read(inLibrary(reference.fileName)));
        QVERIFY(bytes.contains("Info") && !bytes.contains("Xing")); // a CBR information frame
        QCOMPARE(shape(m_reports), (QStringList{started, converting, validating, started,
                                                converting, validating, ready}));
        QCOMPARE(workFiles(), QStringList());

        // The counterpart: without a size limit the variable bitrate stays and its frame is marked
        // "Xing", so the check above can tell the two kinds apart.
        ConversionRecipe vbr;
        vbr.vbr = true;
        const LibraryItem variable = run(jobOf({m_tone}, vbr));
        m_workspace.acknowledgePromotion(variable.id);
        QVERIFY(TestFiles::read(inLibrary(variable.fileName)).contains("Xing"));
    }

    void anImpossibleSizeLeavesNothing() {
        ConversionRecipe recipe;
        // Out of reach for every bitrate tried: 1.5 s at 64 kbit/s already take 12000 bytes.
        recipe.maxBytes = qint64(1000);
        // Listed beforehand, because outputs of earlier tests stay in the library.
        const QStringList library = TestFiles::entries(m_workspace.library());
        const ConversionJob job = jobOf({m_tone}, recipe);
        QCOMPARE(outcome([&] { run(job); }), "impossibleSize");
        const QStringList attempt{started, converting, validating};
        QCOMPARE(shape(m_reports), attempt + attempt + attempt + attempt); // 192, 128, 96, 64
        QCOMPARE(workFiles(), QStringList());
        QCOMPARE(TestFiles::entries(m_workspace.library()), library);
        QVERIFY(!hasRecord(job.id));
    }

    // A work file is private from its first byte on, like the rest of the workspace, whatever
    // the umask: a conversion killed half-way leaves nothing others may read.
    void workFilesAreOwnerOnly_data() { addWriterRows(); }

    void workFilesAreOwnerOnly() {
        QFETCH(OutputFormat, format);
        QFETCH(bool, fastExtract);
        ConversionRecipe recipe = recipeFor(format);
        recipe.fastExtract = fastExtract;
        // A set, so repeated looks at files of the same mode count once. Comparing it with exactly
        // one mode also fails if no work file was ever seen.
        QSet<uint> modes;
        const auto look = [&](const PipelineProgress&) {
            for (const QString& name : workFiles()) {
                struct stat status {};
                const QByteArray path =
                    QFile::encodeName(m_workspace.temporary() + QLatin1Char('/') + name);
                // A file may be gone between listing and stat, and is then passed over. The mask
                // keeps the permission and special bits and drops the file type.
                if (::stat(path.constData(), &status) == 0)
                    modes.insert(uint(status.st_mode & 07777));
            }
        };
        // With this umask a file created in the ordinary way would be readable by others, so 0600
        // has to come from the writers. The umask belongs to the whole process and is restored
        // before a check can leave the function; outcome() turns an exception into text, so that
        // line is reached after a failure too.
        const mode_t before = ::umask(022);
        std::optional<LibraryItem> item;
        const QString ended =
            outcome([&] { item = run(jobOf({fastExtract ? m_aac : m_tone}, recipe), look); });
        ::umask(before);
        QCOMPARE(ended, "ok");
        m_workspace.acknowledgePromotion(item->id);
        QCOMPARE(modes, QSet<uint>{0600});
    }

    void fastExtractionCopiesTheAacTrack() {
        ConversionRecipe recipe = recipeFor(OutputFormat::m4a);
        recipe.fastExtract = true;
        const LibraryItem item = run(jobOf({m_aac}, recipe));
        m_workspace.acknowledgePromotion(item.id);
        // No converting run between start and validation: the copy reports no progress of its own.
        QCOMPARE(shape(m_reports), (QStringList{started, validating, ready}));
        const QString path = inLibrary(item.fileName);
        const DecodedAudio copy = decodeWithFFmpeg(path);
        const DecodedAudio source = decodeWithFFmpeg(m_workspace.sourceURL(m_aac));
        QCOMPARE(copy.frames, qint64(52921));
        // Exactly equal samples, which encoding the track a second time would not give.
        QVERIFY(copy.samples == source.samples);
        QCOMPARE(item.duration, 52921.0 / sourceRate);
        QCOMPARE(MediaProbe().inspect(path, std::nullopt, std::nullopt).tags.title, resolvedTitle);

        m_reports.clear();
        // Two sources cannot be joined by copying a track. This is refused once the attempt has
        // started, so one report is made, unlike in refusesBeforeAnyAttempt().
        QCOMPARE(outcome([&] { run(jobOf({m_aac, m_aac}, recipe)); }), "invalidSettings");
        QCOMPARE(shape(m_reports), QStringList{started});
        QCOMPARE(workFiles(), QStringList());
    }

    void mergesSourcesWithGaps() {
        ConversionRecipe recipe = recipeFor(OutputFormat::wav);
        recipe.gapSeconds = 0.25;
        const LibraryItem item = run(jobOf(m_parts, recipe));
        m_workspace.acknowledgePromotion(item.id);
        QCOMPARE(shape(m_reports), (QStringList{started, converting, validating, ready}));

        std::vector<float> expected;
        for (int i = 0; i < 3; ++i) {
            // The gap goes between parts, not before the first or after the last. 0.25 s are 11025
            // frames, or 22050 samples in two channels.
            if (i > 0)
                expected.insert(expected.end(), std::size_t(2 * sourceRate / 4), 0.0f);
            const float level = 0.125f * float(i + 1);
            const auto part =
                TestSignal::constant(qRound64(m_parts[i].duration * sourceRate), {level, -level});
            expected.insert(expected.end(), part.begin(), part.end());
        }
        const DecodedAudio decoded = decodeWithFFmpeg(inLibrary(item.fileName));
        QCOMPARE(decoded.frames, qint64(22050 + 11025 + 30870 + 11025 + 26460));
        QVERIFY(decoded.samples == expected);
        QCOMPARE(item.duration, 101430.0 / sourceRate);
    }

    // Three real files, each trimmed, with its own gain and fades, crossfaded into one.
    void mergesShapedSourcesWithCrossfades() {
        // The three ranges last 1.2, 0.9 and 1.0 s. The last file is at 48 kHz, so the merge also
        // has to bring its parts to one rate.
        const QList<MergedPart> parts{
            {written(QStringLiteral("merge.mp3"), MediaFixtures::Format::mp3,
                     TestSignal::sweep(qint64(1.6 * sourceRate), 2, sourceRate), sourceRate, 2),
             AudioRange::fromSeconds(0.2, 1.4), -2, 0.3, 0},
            {written(QStringLiteral("merge.m4a"), MediaFixtures::Format::m4a,
                     makeTone(qint64(1.3 * sourceRate), 2, sourceRate, 330, 0.6f), sourceRate, 2),
             AudioRange::fromSeconds(0.1, 1.0), 3, 0, 0.2},
            {written(QStringLiteral("merge48.wav"), MediaFixtures::Format::wav,
                     TestSignal::sweep(72000, 2, 48000), 48000, 2),
             AudioRange::fromSeconds(0.25, 1.25), -6, 0.1, 0.4},
        };
        ConversionRecipe recipe = recipeFor(OutputFormat::wav);
        // Finer steps than 16 bits allow the narrow tolerance at the end of the test.
        recipe.bitDepth = 24;
        recipe.crossfadeSeconds = 0.15;
        QList<MediaSource> sources;
        // The map is optional and has to exist before anything is inserted into it.
        recipe.sourceAdjustments.emplace();
        for (const MergedPart& part : parts) {
            // Starts from the recipe's values and replaces those that belong to this part.
            SourceAdjustment own = SourceAdjustment::fromRecipe(recipe);
            own.range = part.range;
            own.gainDB = part.gainDB;
            own.fadeIn = part.fadeIn;
            own.fadeOut = part.fadeOut;
            recipe.sourceAdjustments->insert(uuidText(part.source.id), own);
            sources.append(part.source);
        }
        const LibraryItem item = run(jobOf(sources, recipe));
        m_workspace.acknowledgePromotion(item.id);

        const qint64 crossFrames = qRound64(0.15 * sourceRate);
        // The same parts in the same order as the job's sources; the order decides which part
        // overlaps which.
        const std::vector<float> expected =
            expectedMerge(m_workspace, parts, sourceRate, 2, crossFrames);
        const DecodedAudio decoded = decodeWithFFmpeg(inLibrary(item.fileName));
        QCOMPARE(decoded.sampleRate, sourceRate);
        QCOMPARE(decoded.frames, qint64(expected.size() / 2));
        // Two crossfades of 0.15 s are taken off the 3.1 s of the parts: 2.8 s, or 123480 frames.
        QCOMPARE(decoded.frames, qRound64((1.2 + 0.9 + 1.0 - 0.3) * sourceRate));
        double worst = 0;
        for (std::size_t i = 0; i < expected.size(); ++i)
            worst = std::max(worst, double(std::fabs(decoded.samples[i] - expected[i])));
        QCOMPARE_LE(worst, 1.0 / (1 << 23)); // the rounding to 24 bits
    }

    void normalises_data() {
        QTest::addColumn<OutputFormat>("format");
        QTest::addColumn<bool>("loudnessTarget"); // -16 LUFS, else peak normalisation
        QTest::newRow("loudness target") << OutputFormat::mp3 << true;
        QTest::newRow("peak") << OutputFormat::wav << false;
    }
    void normalises() {
        QFETCH(OutputFormat, format);
        QFETCH(bool, loudnessTarget);
        ConversionRecipe recipe = recipeFor(format);
        if (loudnessTarget)
            recipe.targetLUFS = -16.0;
        else
            recipe.peakNormalize = true;
        const LibraryItem item = run(jobOf({m_tone}, recipe));
        m_workspace.acknowledgePromotion(item.id);
        // The gain depends on the whole signal, so a complete analyzing pass comes before the
        // converting one.
        QCOMPARE(shape(m_reports),
                 (QStringList{started, analyzing, converting, validating, ready}));

        const DecodedAudio decoded = decodeWithFFmpeg(inLibrary(item.fileName));
        LoudnessMeter meter(decoded.sampleRate, decoded.channels);
        meter.add(decoded.samples);
        const LoudnessReading measured = meter.reading();
        // These are optional values, checked here because the next lines dereference them.
        QVERIFY(item.loudness && item.loudness->integratedLUFS && item.loudness->truePeakDB);
        // The item's reading is held against one taken from the finished file, after encoding and
        // decoding.
        QCOMPARE_LE(std::fabs(*item.loudness->integratedLUFS - *measured.integratedLUFS), 0.1);
        // Adding 16 gives the distance from the target of -16 LUFS. The peak case looks at the
        // largest decoded sample and allows one step of 16 bits.
        if (loudnessTarget)
            QCOMPARE_LE(std::fabs(*measured.integratedLUFS + 16), 0.5);
        else
            QCOMPARE_LE(std::fabs(largestSample(decoded.samples) - 0.89125), 1.0 / 32768);
    }

    // Spread over threads or kept on one, a conversion writes the same bytes, reads the same
    // loudness and makes the same reports.
    void threadsChangeNothing_data() {
        QTest::addColumn<QList<MediaSource>>("sources");
        QTest::addColumn<ConversionRecipe>("recipe");
        ConversionRecipe loud;
        loud.targetLUFS = -16.0;
        ConversionRecipe resampled = loud;
        resampled.sampleRate = 48000;
        ConversionRecipe ladder = loud; // 256 and 192 kbit/s are too big, 128 fits
        ladder.bitrate = 256;
        // 30000 bytes, halfway between neighbouring bitrates: 1.5 s take about 36000 bytes at 192
        // kbit/s and 24000 at 128. The small overhead of a file therefore does not change which
        // attempt fits.
        ladder.maxBytes = qint64(1.5 * 160'000 / 8);
        ConversionRecipe peak = recipeFor(OutputFormat::m4a);
        peak.peakNormalize = true;
        ConversionRecipe crossfade = recipeFor(OutputFormat::aiff);
        crossfade.crossfadeSeconds = 0.1;
        crossfade.targetLUFS = -20.0;
        QTest::newRow("mp3 at -16 LUFS") << QList<MediaSource>{m_aac} << loud;
        QTest::newRow("mp3 resampled to 48 kHz") << QList<MediaSource>{m_aac} << resampled;
        QTest::newRow("mp3 size ladder") << QList<MediaSource>{m_tone} << ladder;
        QTest::newRow("m4a peak") << QList<MediaSource>{m_aac} << peak;
        QTest::newRow("aiff crossfade") << m_parts << crossfade;
        QTest::newRow("wav plain") << m_parts << recipeFor(OutputFormat::wav);
    }
    void threadsChangeNothing() {
        QFETCH(QList<MediaSource>, sources);
        QFETCH(ConversionRecipe, recipe);
        // Shares the workspace and resolver with m_pipeline and differs in its thread choice.
        const AudioPipeline oneThread(m_workspace, resolver(), AudioPipeline::Threads::one);
        const LibraryItem serial = run(jobOf(sources, recipe), {}, {}, &oneThread);
        m_workspace.acknowledgePromotion(serial.id);
        // Copied before the list is cleared for the second run.
        const QList<PipelineProgress> serialReports = m_reports;
        m_reports.clear();
        const LibraryItem threaded = run(jobOf(sources, recipe));
        m_workspace.acknowledgePromotion(threaded.id);

        // The two outputs have names of their own, since the second job would otherwise find its
        // name taken, but their bytes must not differ.
        QCOMPARE(TestFiles::read(inLibrary(threaded.fileName)),
                 TestFiles::read(inLibrary(serial.fileName)));
        QCOMPARE(threaded.loudness, serial.loudness);
        // A reading is expected exactly when the recipe normalises.
        QCOMPARE(threaded.loudness.has_value(), recipe.targetLUFS || recipe.peakNormalize);
        QCOMPARE(threaded.duration, serial.duration);
        QCOMPARE(threaded.bytes, serial.bytes);
        // Compared unshortened, so stages, fractions and their order all have to match.
        QCOMPARE(m_reports, serialReports);
        QCOMPARE(workFiles(), QStringList());
    }

    // A size target's later attempts may run ahead of their turn; the outcome, the file, the
    // reports and what is left on disk stay those of the attempts one after another.
    void aSizeLadderEndsAsOneAfterAnother_data() {
        QTest::addColumn<ConversionRecipe>("recipe");
        QTest::addColumn<QString>("outcome");
        ConversionRecipe ladder; // 256, 192, 128, 96, 64 kbit/s
        ladder.bitrate = 256;
        ConversionRecipe first = ladder;
        // 1 GiB, which the first attempt at 256 kbit/s meets at once.
        first.maxBytes = qint64(1) << 30;
        ConversionRecipe third = ladder;
        // Again 30000 bytes, so 256 and 192 kbit/s are too big and 128 fits.
        third.maxBytes = qint64(1.5 * 160'000 / 8);
        third.peakNormalize = true;
        ConversionRecipe none = ladder;
        none.maxBytes = qint64(1000);
        none.targetLUFS = -16.0;
        ConversionRecipe taken = third;
        // A recipe name marks the row in which the test occupies the output's name beforehand.
        taken.name = QStringLiteral("Taken");
        QTest::newRow("the first fits") << first << "ok";
        QTest::newRow("the third fits, normalised") << third << "ok";
        QTest::newRow("none fits") << none << "impossibleSize";
        QTest::newRow("the fitting file's name is taken") << taken << "validation";
    }
    void aSizeLadderEndsAsOneAfterAnother() {
        QFETCH(ConversionRecipe, recipe);
        // This local hides the function of the same name, which is why the call below is written
        // ::outcome.
        QFETCH(QString, outcome);
        struct Ending {
            QString outcome;
            QList<PipelineProgress> reports;
            std::optional<LibraryItem> item;
            QByteArray bytes;
            QStringList left;
        };
        // Runs the row's job on one pipeline and gathers everything that is compared. The job is
        // made anew each time, so the occupied name is worked out from that job's own id.
        const auto endingOn = [&](const AudioPipeline& pipeline) {
            const ConversionJob job = jobOf({m_tone}, recipe);
            const QString taken = inLibrary(recipe.name + QLatin1Char('-') +
                                            uuidText(job.id).left(8) + QStringLiteral(".mp3"));
            if (!recipe.name.isEmpty())
                TestFiles::write(taken, "the user's file");
            m_reports.clear();
            Ending ending;
            ending.outcome = ::outcome([&] { ending.item = run(job, {}, {}, &pipeline); });
            ending.reports = m_reports;
            if (ending.item) {
                m_workspace.acknowledgePromotion(job.id);
                ending.bytes = TestFiles::read(inLibrary(ending.item->fileName));
            }
            // In this row the bytes compared are those of the file that was there first.
            if (!recipe.name.isEmpty())
                ending.bytes = TestFiles::read(taken);
            ending.left = workFiles();
            return ending;
        };
        const AudioPipeline oneThread(m_workspace, resolver(), AudioPipeline::Threads::one);
        const Ending serial = endingOn(oneThread);
        const Ending ahead = endingOn(m_pipeline);
        // The one-thread run is checked against the row's expectation, then the other run against
        // the one-thread run.
        QCOMPARE(serial.outcome, outcome);
        QCOMPARE(ahead.outcome, serial.outcome);
        QCOMPARE(ahead.reports, serial.reports);
        QCOMPARE(ahead.bytes, serial.bytes);
        QCOMPARE(serial.left, QStringList());
        QCOMPARE(ahead.left, QStringList());
        // Both runs must agree on having an item before the items are dereferenced.
        QCOMPARE(ahead.item.has_value(), serial.item.has_value());
        if (serial.item) {
            QCOMPARE(ahead.item->bytes, serial.item->bytes);
            QCOMPARE(ahead.item->duration, serial.item->duration);
            QCOMPARE(ahead.item->loudness, serial.item->loudness);
        }
    }

    void refusesBeforeAnyAttempt_data() {
        QTest::addColumn<ConversionJob>("job");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("resolves"); // the metadata comes first for lossy outputs

        // Builds a job at the default settings, with one change if given, so a row shows just what
        // makes it fail.
        const auto mp3 = [](const MediaSource& source,
                            const std::function<void(ConversionRecipe&)>& change = {}) {
            ConversionRecipe recipe;
            if (change)
                change(recipe);
            return jobOf({source}, recipe);
        };
        QTest::newRow("no sources") << jobOf({}, ConversionRecipe()) << "missingSource" << false;
        QTest::newRow("track past the end")
            << mp3(m_tone, [](auto& r) { r.trackIndex = 1; }) << "noAudio" << true;
        QTest::newRow("negative track")
            << mp3(m_tone, [](auto& r) { r.trackIndex = -1; }) << "noAudio" << true;
        // The tone lasts 1.5 s, so a range from 1 to 2 s starts inside it and ends beyond it.
        QTest::newRow("range past the end")
            << mp3(m_tone, [](auto& r) { r.range = AudioRange::fromSeconds(1, 2); })
            << "invalidRange" << true;
        // The recipe sets no rate, so the source's 96 kHz would be kept, and MP3 goes no higher
        // than 48 kHz.
        QTest::newRow("96 kHz kept for MP3") << mp3(m_highRate) << "unsupported" << true;
        QTest::newRow("three channels kept") << mp3(m_surround) << "unsupported" << true;
        QTest::newRow("three channels kept, WAV")
            << jobOf({m_surround}, recipeFor(OutputFormat::wav)) << "unsupported" << false;
    }
    void refusesBeforeAnyAttempt() {
        QFETCH(ConversionJob, job);
        QFETCH(QString, error);
        QFETCH(bool, resolves);
        QCOMPARE(outcome([&] { run(job); }), error);
        // Not even the report that starts an attempt has been made.
        QCOMPARE(m_reports.size(), 0);
        QCOMPARE(m_resolvedFor.size(), resolves ? 1 : 0);
        QCOMPARE(workFiles(), QStringList());
    }

    void theMP3RateRuleSparesM4A() {
        // The same source that is refused as MP3: AAC can carry 96 kHz, so the rate is kept and
        // not lowered.
        const LibraryItem item = run(jobOf({m_highRate}, recipeFor(OutputFormat::m4a)));
        m_workspace.acknowledgePromotion(item.id);
        QCOMPARE(item.sampleRate, 96000.0);
        QCOMPARE(decodeWithFFmpeg(inLibrary(item.fileName)).sampleRate, 96000);
    }

    void metadataErrorsPassOn() {
        // The return type is spelled out because the lambda only throws, and it would otherwise be
        // deduced as void.
        const AudioPipeline failing(
            m_workspace, [](const MediaSource&, const ConversionRecipe&) -> ResolvedMetadata {
                throw AudioError(AudioError::Code::metadata);
            });
        QCOMPARE(outcome([&] { run(jobOf({m_tone}, ConversionRecipe()), {}, {}, &failing); }),
                 "metadata");
        // The resolver runs before the first attempt, so its error arrives without a report.
        QCOMPARE(m_reports.size(), 0);
    }

    void namesTheOutput_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("title");
        QTest::newRow("recipe name") << "Talk"
                                     << "Talk-3F2A9C1B.mp3"
                                     << "Talk";
        // An empty recipe name falls back to the source's import name, of which just the last
        // suffix is dropped: "Interview.final.wav" gives "Interview.final".
        QTest::newRow("source name") << ""
                                     << "Interview.final-3F2A9C1B.mp3"
                                     << "Interview.final";
        // The slash and the colon become underscores and the outer spaces go, in the title as well
        // as in the file name.
        QTest::newRow("made safe") << " Q1/Q2: notes "
                                   << "Q1_Q2_ notes-3F2A9C1B.mp3"
                                   << "Q1_Q2_ notes";
    }
    void namesTheOutput() {
        QFETCH(QString, name);
        QFETCH(QString, fileName);
        QFETCH(QString, title);
        ConversionJob job = jobOf({m_tone}, ConversionRecipe());
        // A fixed id makes the eight characters in the file name predictable; they appear in upper
        // case. The rows can share it because their names differ.
        job.id = QUuid(QStringLiteral("3f2a9c1b-5d4e-4f60-8a7b-0c1d2e3f4a5b"));
        job.recipe.name = name;
        const LibraryItem item = run(job);
        m_workspace.acknowledgePromotion(item.id);
        QCOMPARE(item.fileName, fileName);
        QCOMPARE(item.title, title);
        QVERIFY(QFileInfo::exists(inLibrary(fileName)));
    }

    void anExistingOutputIsNeverReplaced() {
        ConversionJob job = jobOf({m_tone}, ConversionRecipe());
        job.recipe.name = QStringLiteral("Taken");
        // Occupies exactly the name this job's output would get.
        const QString taken =
            inLibrary(QStringLiteral("Taken-") + uuidText(job.id).left(8) + QStringLiteral(".mp3"));
        TestFiles::write(taken, "the user's file");
        QCOMPARE(outcome([&] { run(job); }), "validation");
        QCOMPARE(TestFiles::read(taken), QByteArray("the user's file"));
        // The clash shows only when the finished file is to be moved into the library, after
        // validation. The work file and the record must then be gone again.
        QCOMPARE(shape(m_reports), (QStringList{started, converting, validating}));
        QCOMPARE(workFiles(), QStringList());
        QVERIFY(!hasRecord(job.id));
    }

    void aFullDiskFailsBeforeDecoding() {
        const auto fullDisk = std::make_shared<FaultyFileSystem>();
        fullDisk->setCapacityFigures({0});
        // A second workspace on the same root, so the imported sources are found while its file
        // system reports no free space.
        const AudioPipeline pipeline(Workspace(m_workspace.root(), std::nullopt, fullDisk),
                                     resolver());
        QCOMPARE(outcome([&] { run(jobOf({m_tone}, ConversionRecipe()), {}, {}, &pipeline); }),
                 "diskFull");
        // The attempt has started, but no converting progress follows.
        QCOMPARE(shape(m_reports), QStringList{started});
        QCOMPARE(workFiles(), QStringList());
    }

    void aFailedMoveLeavesTheRecordedWorkFile() {
        const QString library = m_workspace.library();
        const auto failingMove = std::make_shared<FaultyFileSystem>(
            [library](int, FileSystem::Operation operation, const QString& path) {
                // Only a rename with a path in the library fails; 0 lets every other operation
                // through, so the conversion gets as far as the move.
                return operation == FileSystem::Operation::rename && path.startsWith(library) ? EIO
                                                                                              : 0;
            });
        const AudioPipeline pipeline(Workspace(m_workspace.root(), std::nullopt, failingMove),
                                     resolver());
        const ConversionJob job = jobOf({m_tone}, ConversionRecipe());
        QCOMPARE(outcome([&] { run(job, {}, {}, &pipeline); }), "platform");
        QCOMPARE(shape(m_reports), (QStringList{started, converting, validating}));
        // Unlike after a name clash, record and work file both stay, because together they allow
        // the move to be made up for later.
        QVERIFY(hasRecord(job.id));
        const QStringList left = workFiles();
        QCOMPARE(left.size(), 1);
        QVERIFY(left.first().startsWith(uuidText(job.id) + QLatin1Char('-')));

        // The file left behind is the one the record vouches for.
        const QList<LibraryItem> recovered = m_workspace.recoverPromotions();
        // Recovery runs on m_workspace, whose file system has no fault, so the move can now
        // succeed and the work file leaves "Temporary".
        QCOMPARE(recovered.size(), 1);
        QCOMPARE(recovered.first().id, job.id);
        m_workspace.acknowledgePromotion(job.id);
        QCOMPARE(workFiles(), QStringList());
    }

    // Attempts that ran ahead of their turn cannot delete their files either on such a disk.
    void aTooBigFileThatCannotBeDeletedFails_data() {
        QTest::addColumn<AudioPipeline::Threads>("threads");
        QTest::addColumn<qsizetype>("mostLeft");
        // On one thread the first attempt fails to delete its file and ends the job. With several,
        // the attempts at 192, 128, 96 and 64 kbit/s may each have written a file by then.
        QTest::newRow("one thread") << AudioPipeline::Threads::one << qsizetype(1);
        QTest::newRow("several") << AudioPipeline::Threads::several << qsizetype(4);
    }
    void aTooBigFileThatCannotBeDeletedFails() {
        QFETCH(AudioPipeline::Threads, threads);
        QFETCH(qsizetype, mostLeft);
        const QString temporary = m_workspace.temporary();
        const auto stuck = std::make_shared<FaultyFileSystem>(
            [temporary](int, FileSystem::Operation operation, const QString& path) {
                // Deleting inside "Temporary" fails as if permission were missing; other
                // operations are untouched.
                return operation == FileSystem::Operation::remove && path.startsWith(temporary)
                           ? EACCES
                           : 0;
            });
        const AudioPipeline pipeline(Workspace(m_workspace.root(), std::nullopt, stuck), resolver(),
                                     threads);
        ConversionRecipe recipe;
        recipe.maxBytes = qint64(1000);
        const ConversionJob job = jobOf({m_tone}, recipe);
        QCOMPARE(outcome([&] { run(job, {}, {}, &pipeline); }), "platform");
        // One attempt is reported in both rows: the failed deletion ends the job instead of
        // leading on to the next bitrate, and attempts that ran ahead stay out of the reports.
        QCOMPARE(shape(m_reports), (QStringList{started, converting, validating}));
        const QStringList left = workFiles();
        // How far the other attempts got depends on timing, so the number is checked as a range.
        QCOMPARE_GE(left.size(), 1);
        QCOMPARE_LE(left.size(), mostLeft);
        for (const QString& name : left) {
            QVERIFY(name.startsWith(uuidText(job.id) + QLatin1Char('-')));
            // Removed directly through Qt, past the faulty file system, which would refuse this
            // too.
            QVERIFY(QFile::remove(temporary + QLatin1Char('/') + name));
        }
    }

    void cancelledBeforeTheFirstAttempt() {
        std::stop_source stop;
        stop.request_stop();
        QVERIFY_THROWS_EXCEPTION(CancellationError,
                                 run(jobOf({m_tone}, ConversionRecipe()), {}, stop.get_token()));
        // The stop is seen before the attempt reports its start.
        QCOMPARE(m_reports.size(), 0);
        QCOMPARE(workFiles(), QStringList());
    }

    void cancelledWhileWorking_data() {
        QTest::addColumn<JobState>("stage");
        QTest::addColumn<ConversionRecipe>("recipe");
        ConversionRecipe normalising;
        // Without a loudness or peak target there is no analyzing pass to stop in.
        normalising.targetLUFS = -16.0;
        QTest::newRow("converting") << JobState::converting << ConversionRecipe();
        QTest::newRow("analyzing") << JobState::analyzing << normalising;
        QTest::newRow("validating") << JobState::validating << ConversionRecipe();
    }
    void cancelledWhileWorking() {
        QFETCH(JobState, stage);
        QFETCH(ConversionRecipe, recipe);
        std::stop_source stop;
        const ConversionJob job = jobOf({m_tone}, recipe);
        const auto stopThere = [&](const PipelineProgress& report) {
            // A fraction above 0 skips the starting report, so the stop comes while the stage is
            // at work.
            if (report.stage == stage && report.fraction > 0)
                stop.request_stop();
        };
        QVERIFY_THROWS_EXCEPTION(CancellationError, run(job, stopThere, stop.get_token()));
        // No report of a later stage may follow the stop.
        QCOMPARE(m_reports.last().stage, stage);
        QCOMPARE(workFiles(), QStringList());
        QVERIFY(!hasRecord(job.id));
    }

    void aSourceDeletedMidRunFails() {
        const QString doomed = m_workspace.sources() + QStringLiteral("/doomed.wav");
        // A copy is deleted, not the shared part, which later tests still need.
        QVERIFY(QFile::copy(m_workspace.sourceURL(m_parts[1]), doomed));
        const MediaSource second = imported(QStringLiteral("doomed.wav"), QStringLiteral("b.wav"));
        ConversionRecipe recipe = recipeFor(OutputFormat::wav);
        recipe.gapSeconds = 0.25;
        bool deleted = false;
        // Deleted as the attempt starts: the decoder may read ahead of the reports.
        const auto deleteOnce = [&](const PipelineProgress&) {
            // The first report triggers the deletion, before the second source is opened. On POSIX
            // systems a file that is already open stays readable after its removal, so a later
            // deletion might go unnoticed.
            if (!deleted)
                deleted = QFile::remove(doomed);
        };
        QCOMPARE(outcome([&] {
                     run(jobOf({m_parts[0], second, m_parts[2]}, recipe), deleteOnce);
                 }),
                 "platform");
        // Makes sure that the failure had the intended cause.
        QVERIFY(deleted);
        QCOMPARE(workFiles(), QStringList());
    }

    // A watchdog: the main thread's timer keeps ticking all through a conversion it awaits. Its
    // longest stall is held against the longest one of the same loop left idle for as long, so
    // a loaded machine does not fail it, while a blocked loop would stall for the whole run.
    void aConversionNeverBlocksTheMainThread() {
        const Watchdog during;
        QThread* worker = nullptr;
        const LibraryItem item =
            awaitTask(m_pipeline.convert(
                          jobOf({m_tone}, ConversionRecipe()),
                          [&](const PipelineProgress& report) {
                              // Noted for the check below that the receiver runs on another thread
                              // than the caller's. It is read after the task has been awaited, so
                              // the two threads do not meet on it.
                              worker = QThread::currentThread();
                              m_reports.append(report);
                              QThread::msleep(100); // a slow receiver: the conversion waits for it
                          }),
                      longTaskDeadline);
        // Taken right after the wait, so that the time spent on acknowledging is not counted as
        // part of the run.
        const qint64 run = during.elapsed();
        m_workspace.acknowledgePromotion(item.id);

        const Watchdog idle;
        // Idles for as long as the conversion took, since a longer wait gives the machine more
        // chances to stall.
        QTest::qWait(int(run));
        const qint64 baseline = idle.longestGap(idle.elapsed());

        QCOMPARE(shape(m_reports), (QStringList{started, converting, validating, ready}));
        QVERIFY(worker && worker != QThread::currentThread());
        // Blocked, the loop would not tick for the whole run: at least one wait per report.
        QCOMPARE_GE(run, 100 * m_reports.size());
        // The limit is four times the idle stall but at least 200 ms, and never more than half the
        // run. For a run of 1000 ms, an idle stall of 20 ms gives 200 ms, and one of 150 ms gives
        // 500 instead of 600.
        QCOMPARE_LT(during.longestGap(run), std::min(run / 2, std::max<qint64>(200, 4 * baseline)));
    }
};

// Supplies a main() with a QCoreApplication, which gives the tests an event loop without needing a
// display.
QTEST_GUILESS_MAIN(AudioPipelineTest)
#include "tst_audiopipeline.moc"
