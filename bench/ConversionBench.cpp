// Runs the real conversion pipeline over generated music and prints, for each case, its speed,
// its peak memory and (for MP3) its time over a bare libmp3lame encode of the same audio.
// Each case and its bare encode take turns --repeat times, side by side and each going first
// every other turn, so that a busy spell of a shared machine hurts both alike; the ratio is the
// median of the turns' ratios, with the ratio of the two lowest times and the lowest and highest
// turn beside it. --verbose prints each turn's load, its bare encode and its time line by stage.
//
//   brevanta-bench [--seconds N (600)] [--repeat N (7)] [--case NAME] [--threads one|several]
//                  [--out DIR] [--verbose]

#include "AudioPipeline.h"
#include "BareLame.h"
#include "FFmpegLog.h"
#include "LoadAverage.h"
#include "MediaProbe.h"
#include "MusicSignal.h"
#include "NativeEncoder.h"
#include "PeakMemory.h"
#include "StageTimeline.h"
#include "Timing.h"
#include "UuidText.h"
#include "Workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

struct Case {
    const char* name;
    QList<MediaSource> sources;
    ConversionRecipe recipe;
    std::optional<int> referenceBitrate; // MP3 cases: the bare encode to compare with
    bool referenceVbr = false;
};

// The music signal written as a WAV file and probed like an import. At a rate other than the
// signal's own the same samples simply play at that rate.
MediaSource writeSource(const Workspace& workspace, const QString& name, int rate, qint64 frames) {
    const QString path = workspace.sources() + QLatin1Char('/') + name;
    ConversionRecipe wav;
    wav.format = OutputFormat::wav;
    NativeEncoder encoder(path, rate, MusicSignal::channels, wav);
    MusicSignal::Feed feed(frames);
    for (auto piece = feed.next(4096); !piece.empty(); piece = feed.next(4096))
        encoder.write(piece);
    encoder.finish();
    return MediaProbe().inspect(path, name, name);
}

ConversionRecipe mp3(qint64 bitrate = 192) {
    ConversionRecipe recipe;
    recipe.bitrate = bitrate;
    return recipe;
}

QList<Case> cases(const MediaSource& source, const MediaSource& source48k, double seconds) {
    ConversionRecipe vbr = mp3();
    vbr.vbr = true;
    ConversionRecipe m4a = mp3();
    m4a.format = OutputFormat::m4a;
    ConversionRecipe wav;
    wav.format = OutputFormat::wav;
    ConversionRecipe aiff;
    aiff.format = OutputFormat::aiff;
    aiff.bitDepth = 24;
    ConversionRecipe loud = mp3();
    loud.targetLUFS = -16;

    // The source cut in two halves, joined again by a crossfade.
    MediaSource firstHalf = source, secondHalf = source;
    firstHalf.id = QUuid::createUuid();
    secondHalf.id = QUuid::createUuid();
    ConversionRecipe crossfade = mp3();
    crossfade.crossfadeSeconds = 2;
    SourceAdjustment front = SourceAdjustment::fromRecipe(crossfade);
    SourceAdjustment back = front;
    front.range = AudioRange::fromSeconds(0, seconds / 2);
    back.range = AudioRange::fromSeconds(seconds / 2, source.duration);
    crossfade.sourceAdjustments = QMap<QString, SourceAdjustment>{{uuidText(firstHalf.id), front},
                                                                  {uuidText(secondHalf.id), back}};

    // Resampled by the SoX resampler to the rate of the bare encode.
    ConversionRecipe resample = mp3();
    resample.sampleRate = MusicSignal::rate;

    // 256 kbit/s cannot fit, 192 can: one retry.
    ConversionRecipe size = mp3(256);
    size.maxBytes = qint64(seconds * 224'000 / 8);

    return {
        {"mp3-cbr192.mp3", {source}, mp3(), 192},
        {"mp3-vbr.mp3", {source}, vbr, 192, true},
        {"m4a-192.m4a", {source}, m4a, std::nullopt},
        {"wav-16.wav", {source}, wav, std::nullopt},
        {"aiff-24.aiff", {source}, aiff, std::nullopt},
        {"mp3-lufs-16.mp3", {source}, loud, 192},
        {"mp3-crossfade.mp3", {firstHalf, secondHalf}, crossfade, 192},
        {"mp3-size.mp3", {source}, size, 192},
        {"mp3-48k-to-44k.mp3", {source48k}, resample, 192},
    };
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    quietFFmpegLog();
    double seconds = 600;
    int repeat = 7;
    QString only;
    auto threads = AudioPipeline::Threads::several;
    QString out;
    bool verbose = false;
    QStringList arguments = app.arguments();
    if (arguments.removeAll(QStringLiteral("--verbose")) > 0)
        verbose = true;
    bool understood = arguments.size() % 2 == 1;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--seconds"))
            seconds = arguments[i + 1].toDouble();
        else if (arguments[i] == QLatin1String("--repeat"))
            repeat = arguments[i + 1].toInt();
        else if (arguments[i] == QLatin1String("--case"))
            only = arguments[i + 1];
        else if (arguments[i] == QLatin1String("--threads") && arguments[i + 1] == "one")
            threads = AudioPipeline::Threads::one;
        else if (arguments[i] == QLatin1String("--threads") && arguments[i + 1] == "several")
            threads = AudioPipeline::Threads::several;
        else if (arguments[i] == QLatin1String("--out"))
            out = arguments[i + 1];
        else
            understood = false;
    }
    if (!understood || !(seconds >= 10) || repeat < 1) {
        std::fprintf(stderr, "usage: brevanta-bench [--seconds N (at least 10)] [--repeat N] "
                             "[--case NAME] [--threads one|several] [--out DIR] [--verbose]\n");
        return 2;
    }
    QTemporaryDir scratch;
    if (out.isEmpty())
        out = scratch.filePath(QStringLiteral("out"));
    QDir().mkpath(out);

    try {
        const Workspace workspace(scratch.filePath(QStringLiteral("workspace")));
        workspace.prepare();
        const auto frames = qint64(seconds * MusicSignal::rate);
        const MediaSource source =
            writeSource(workspace, QStringLiteral("music.wav"), MusicSignal::rate, frames);
        const MediaSource source48k =
            writeSource(workspace, QStringLiteral("music-48k.wav"), 48000, qint64(seconds * 48000));
        AudioPipeline pipeline(
            workspace,
            [](const MediaSource&, const ConversionRecipe&) { return ResolvedMetadata{}; },
            threads);
        std::printf("%.0f s of music-like stereo 44.1 kHz (one case 48 kHz) from a WAV source, "
                    "%d turns, %s, load average %s\n",
                    seconds, repeat,
                    threads == AudioPipeline::Threads::one ? "one thread" : "several threads",
                    loadAverage().constData());
        for (const Case& c : cases(source, source48k, seconds)) {
            if (!only.isEmpty() && only != QLatin1String(c.name))
                continue;
            ConversionJob job;
            job.sources = c.sources;
            job.recipe = c.recipe;
            std::vector<double> walls, processors, references, ratios;
            double peak = 0;
            for (int turn = 0; turn < repeat; ++turn) {
                LibraryItem item;
                StageTimeline timeline;
                Timing timing;
                const auto runCase = [&] {
                    resetPeak();
                    const auto progress = [&](const PipelineProgress& report) {
                        timeline.report(report);
                    };
                    timing =
                        Timing::measure([&] { item = pipeline.convertNow(job, progress, {}); });
                    peak = std::max(peak, peakMegabytes());
                };
                Timing reference;
                const auto runReference = [&] {
                    reference = Timing::measure([&] {
                        encodeWithBareLame(scratch.filePath(QStringLiteral("reference.mp3")),
                                           frames, *c.referenceBitrate, c.referenceVbr);
                    });
                };
                // Every other turn the reference goes first, so that whatever the order favours
                // (a warm cache, a core that has just been freed) evens out over the turns.
                const bool referenceFirst = c.referenceBitrate && turn % 2 == 1;
                if (referenceFirst)
                    runReference();
                runCase();
                if (c.referenceBitrate && !referenceFirst)
                    runReference();
                walls.push_back(timing.wall);
                processors.push_back(timing.cpu);
                if (c.referenceBitrate) {
                    references.push_back(reference.wall);
                    ratios.push_back(timing.wall / reference.wall);
                }
                workspace.acknowledgePromotion(item.id);
                const QString target = out + QLatin1Char('/') + QString::fromLatin1(c.name);
                QFile::remove(target);
                if (!QFile::rename(workspace.outputURL(item), target))
                    throw std::runtime_error("cannot move the output to " + target.toStdString());
                if (verbose) {
                    std::printf("  turn %d (load %s): wall %.2f s", turn + 1,
                                loadAverage().split(' ').first().constData(), timing.wall);
                    if (c.referenceBitrate)
                        std::printf(", bare LAME %.2f s (processor %.2f s)%s", reference.wall,
                                    reference.cpu, referenceFirst ? " before it" : "");
                    std::printf(": %s\n", timeline.summary().constData());
                    std::fflush(stdout);
                }
            }
            const double wall = median(walls);
            std::printf("%s: wall %.2f s, %.1f x real time, processor %.2f s, peak %.0f MB", c.name,
                        wall, seconds / wall, median(processors), peak);
            if (c.referenceBitrate) {
                const double lowest = *std::min_element(walls.begin(), walls.end()) /
                                      *std::min_element(references.begin(), references.end());
                std::printf(", ratio %.3f (lowest turns %.3f; turns %.3f to %.3f)", median(ratios),
                            lowest, *std::min_element(ratios.begin(), ratios.end()),
                            *std::max_element(ratios.begin(), ratios.end()));
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "brevanta-bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
