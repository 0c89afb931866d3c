// The waveform of a long stereo MP3 and of a long AAC in M4A, computed the way the editor asks
// for it (through the service, with a progress callback applied on this thread and the cache
// written), against FFmpeg decoding the same file alone in the same run. Makes its inputs
// itself with the ffmpeg tool.
//
//   brevanta-waveform-bench [--minutes N (60)]

#include "AwaitTask.h"
#include "BareDecode.h"
#include "FFmpegLog.h"
#include "GeneratedMedia.h"
#include "MediaProbe.h"
#include "Timing.h"
#include "WaveformService.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The best of these counts: the others waited for a noisy machine. Both take turns in every
// round, so that a busy spell hurts them alike.
constexpr int rounds = 3;

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    quietFFmpegLog();
    double minutes = 60;
    const QStringList arguments = application.arguments();
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--minutes"))
        minutes = arguments[2].toDouble();
    if (!(minutes > 0)) {
        std::fprintf(stderr, "usage: brevanta-waveform-bench [--minutes N (60)]\n");
        return 2;
    }

    QTemporaryDir folder;
    try {
        std::printf("Making the inputs (%g minutes of stereo 44.1 kHz audio each)...\n", minutes);
        const QString length = QString::number(minutes) + QStringLiteral(" min");
        const std::vector<GeneratedMedia::Input> inputs =
            GeneratedMedia::make(folder.path(), {{QStringLiteral("MP3, ") + length,
                                                  minutes * 60,
                                                  {"-c:a", "libmp3lame", "-b:a", "192k"},
                                                  "long.mp3"},
                                                 {QStringLiteral("AAC (M4A), ") + length,
                                                  minutes * 60,
                                                  {"-c:a", "aac", "-b:a", "192k"},
                                                  "long.m4a"}});
        const Workspace workspace(folder.filePath(QStringLiteral("workspace")), folder.path());
        workspace.prepare();

        std::printf("%-20s %11s %11s %9s %9s %8s\n", "input", "waveform s", "bare s", "ratio",
                    "cpu ratio", "reports");
        for (const GeneratedMedia::Input& input : inputs) {
            const QString name = input.path.section(QLatin1Char('/'), -1);
            const MediaSource source = MediaProbe().inspect(input.path, name, name);
            const QString cache =
                workspace.cache() + QLatin1Char('/') + WaveformService::cacheName(source.id, 0);
            Timing waveform, bare;
            int reports = 0;
            for (int round = 0; round < rounds; ++round) {
                bare = Timing::best(bare, Timing::measure([&] { bareFFmpegDecode(input.path); }));
                QFile::remove(cache);
                reports = 0;
                waveform = Timing::best(waveform, Timing::measure([&] {
                                            WaveformService service(workspace);
                                            awaitTask(service.waveform(
                                                source, 0, std::nullopt,
                                                [&](const QList<float>&, double) { ++reports; }));
                                        }));
            }
            std::printf("%-20s %11.2f %11.2f %9.3f %9.3f %8d\n", qPrintable(input.label),
                        waveform.wall, bare.wall, waveform.wall / bare.wall,
                        waveform.cpu / bare.cpu, reports);
            std::fflush(stdout);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "brevanta-waveform-bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
