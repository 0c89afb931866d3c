// Decode throughput of the PCM streams against FFmpeg's own decoding of the same files, measured
// in the same run, and the process's peak memory. Makes its inputs itself with the ffmpeg tool.

#include "BareDecode.h"
#include "FFmpegLog.h"
#include "GeneratedMedia.h"
#include "MediaProbe.h"
#include "PCMStream.h"
#include "PeakMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

// The best of these counts: the others waited for a noisy machine. The decoders take turns in
// every round, so that a busy spell hurts them alike.
constexpr int rounds = 5;

std::vector<GeneratedMedia::Input> makeInputs(const QString& folder) {
    return GeneratedMedia::make(
        folder, {{"MP3, 1 min", 60, {"-c:a", "libmp3lame", "-b:a", "192k"}, "short.mp3"},
                 {"MP3, 10 min", 600, {"-c:a", "libmp3lame", "-b:a", "192k"}, "long.mp3"},
                 {"AAC (M4A), 10 min", 600, {"-c:a", "aac", "-b:a", "192k"}, "long.m4a"},
                 {"Opus, 10 min", 600, {"-c:a", "libopus", "-b:a", "128k"}, "long.opus"}});
}

// The streams alone: the file was probed before, as when it was imported.
qint64 streamDecode(const QString& path, const MediaSource& source, double rate) {
    const auto stream =
        makeStream(path, source, AudioRange::fromSeconds(0, source.duration), rate, 2, 0, {});
    qint64 samples = 0;
    while (const auto chunk = stream->next())
        samples += qint64(chunk->size());
    return samples / 2;
}

// Seconds of the fastest round of each piece of work.
std::vector<double> fastest(const std::vector<std::function<void()>>& works) {
    std::vector<double> best(works.size(), 1e300);
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < works.size(); ++i) {
            QElapsedTimer timer;
            timer.start();
            works[i]();
            best[i] = std::min(best[i], double(timer.nsecsElapsed()) / 1e9);
        }
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    quietFFmpegLog();
    QTemporaryDir folder;
    try {
        std::printf("Making the inputs (10 minutes of stereo audio in each format)...\n");
        const std::vector<GeneratedMedia::Input> inputs = makeInputs(folder.path());
        std::printf("peak memory before decoding: %.1f MB\n\n", peakMegabytes());
        std::printf("%-20s %-18s %12s %12s %7s %10s\n", "input", "decoded", "x real time",
                    "bare FFmpeg", "ratio", "peak MB");
        for (const GeneratedMedia::Input& input : inputs) {
            const MediaSource source = MediaProbe().inspect(input.path, std::nullopt, std::nullopt);
            const bool opus = input.path.endsWith(".opus");
            const double sourceRate = opus ? 48000 : 44100;
            const double otherRate = opus ? 44100 : 48000;
            const std::vector<double> seconds =
                fastest({[&] { bareFFmpegDecode(input.path); },
                         [&] { streamDecode(input.path, source, sourceRate); },
                         [&] { streamDecode(input.path, source, otherRate); }});
            const double bare = input.seconds / seconds[0];
            for (std::size_t i = 1; i < seconds.size(); ++i) {
                const double ours = input.seconds / seconds[i];
                const QString decoded =
                    i == 1 ? QStringLiteral("at source rate")
                           : QStringLiteral("resampled to %1k").arg(otherRate / 1000);
                std::printf("%-20s %-18s %11.1fx %11.1fx %7.2f %10.1f\n", qPrintable(input.label),
                            qPrintable(decoded), ours, bare, ours / bare, peakMegabytes());
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
