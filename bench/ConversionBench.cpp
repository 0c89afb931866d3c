// Runs the real conversion pipeline over generated music and prints, for each case, its speed,
// its peak memory and (for MP3) its time over a bare libmp3lame encode of the same audio.
//
//   brevanta-bench [--seconds N (600)] [--out DIR (a temporary folder)]

#include "AudioPipeline.h"
#include "BareLame.h"
#include "FFmpegLog.h"
#include "MediaProbe.h"
#include "MusicSignal.h"
#include "NativeEncoder.h"
#include "PeakMemory.h"
#include "Timing.h"
#include "UuidText.h"
#include "Workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

namespace {

struct Case {
    const char* name;
    QList<MediaSource> sources;
    ConversionRecipe recipe;
    std::optional<int> referenceBitrate; // MP3 cases: the bare encode to compare with
    bool referenceVbr = false;
};

QString writeSource(const Workspace& workspace, qint64 frames) {
    const QString path = workspace.sources() + QStringLiteral("/music.wav");
    ConversionRecipe wav;
    wav.format = OutputFormat::wav;
    NativeEncoder encoder(path, MusicSignal::rate, MusicSignal::channels, wav);
    MusicSignal::Feed feed(frames);
    for (auto piece = feed.next(4096); !piece.empty(); piece = feed.next(4096))
        encoder.write(piece);
    encoder.finish();
    return path;
}

ConversionRecipe mp3(qint64 bitrate = 192) {
    ConversionRecipe recipe;
    recipe.bitrate = bitrate;
    return recipe;
}

QList<Case> cases(const MediaSource& source, double seconds) {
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
    };
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    quietFFmpegLog();
    double seconds = 600;
    QString out;
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--seconds"))
            seconds = arguments[i + 1].toDouble();
        else if (arguments[i] == QLatin1String("--out"))
            out = arguments[i + 1];
    }
    if (!(seconds >= 10)) {
        std::fprintf(stderr, "usage: brevanta-bench [--seconds N (at least 10)] [--out DIR]\n");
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
        const QString sourcePath = writeSource(workspace, frames);
        const MediaSource source = MediaProbe().inspect(sourcePath, QStringLiteral("music.wav"),
                                                        QStringLiteral("music.wav"));
        AudioPipeline pipeline(workspace, [](const MediaSource&, const ConversionRecipe&) {
            return ResolvedMetadata{};
        });
        std::printf("%.0f s of music-like stereo 44.1 kHz from a WAV source\n", seconds);
        for (const Case& c : cases(source, seconds)) {
            ConversionJob job;
            job.sources = c.sources;
            job.recipe = c.recipe;
            resetPeak();
            LibraryItem item;
            const Timing timing = Timing::measure(
                [&] { item = pipeline.convertNow(job, [](const PipelineProgress&) {}, {}); });
            const double peak = peakMegabytes();
            workspace.acknowledgePromotion(item.id);
            const QString target = out + QLatin1Char('/') + QString::fromLatin1(c.name);
            QFile::remove(target);
            if (!QFile::rename(workspace.outputURL(item), target))
                throw std::runtime_error("cannot move the output to " + target.toStdString());

            std::printf("%s: wall %.2f s, %.1f x real time, peak %.0f MB", c.name, timing.wall,
                        seconds / timing.wall, peak);
            if (c.referenceBitrate) {
                const Timing reference = Timing::measure([&] {
                    encodeWithBareLame(scratch.filePath(QStringLiteral("reference.mp3")), frames,
                                       *c.referenceBitrate, c.referenceVbr);
                });
                std::printf(", ratio %.3f", timing.wall / reference.wall);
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
