// The waveform of a long stereo MP3 and of a long AAC in M4A, computed the way the editor asks
// for it (through the service, with a progress callback applied on this thread and the cache
// written), against FFmpeg decoding the same file alone in the same run. The two take turns
// --repeat times; the ratio is that of the medians, with the lowest and highest ratio of one
// turn beside it. Makes its inputs itself with the ffmpeg tool.
//
//   brevanta-waveform-bench [--minutes N (60)] [--repeat N (5)]

#include "AwaitTask.h"
#include "BareDecode.h"
#include "FFmpegLog.h"
#include "GeneratedMedia.h"
#include "LoadAverage.h"
#include "MediaProbe.h"
#include "Timing.h"
#include "WaveformService.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    quietFFmpegLog();
    double minutes = 60;
    int repeat = 5;
    const QStringList arguments = application.arguments();
    bool usable = arguments.size() % 2 == 1;
    for (qsizetype i = 1; usable && i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--minutes"))
            minutes = arguments[i + 1].toDouble();
        else if (arguments[i] == QLatin1String("--repeat"))
            repeat = arguments[i + 1].toInt();
        else
            usable = false;
    }
    if (!usable || !(minutes > 0) || repeat < 1) {
        std::fprintf(stderr,
                     "usage: brevanta-waveform-bench [--minutes N (60)] [--repeat N (5)]\n");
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

        std::printf("%d turns, load average %s\n", repeat, loadAverage().constData());
        std::printf("%-20s %11s %11s %24s %8s\n", "input", "waveform s", "bare s",
                    "ratio (lowest to highest)", "reports");
        for (const GeneratedMedia::Input& input : inputs) {
            const QString name = input.path.section(QLatin1Char('/'), -1);
            const MediaSource source = MediaProbe().inspect(input.path, name, name);
            const QString cache =
                workspace.cache() + QLatin1Char('/') + WaveformService::cacheName(source.id, 0);
            std::vector<double> waveforms, bares, ratios;
            int reports = 0;
            for (int turn = 0; turn < repeat; ++turn) {
                const Timing bare = Timing::measure([&] { bareFFmpegDecode(input.path); });
                QFile::remove(cache);
                reports = 0;
                const Timing waveform = Timing::measure([&] {
                    WaveformService service(workspace);
                    awaitTask(service.waveform(source, 0, std::nullopt,
                                               [&](const QList<float>&, double) { ++reports; }));
                });
                bares.push_back(bare.wall);
                waveforms.push_back(waveform.wall);
                ratios.push_back(waveform.wall / bare.wall);
            }
            std::printf("%-20s %11.2f %11.2f %8.3f (%.3f to %.3f) %8d\n", qPrintable(input.label),
                        median(waveforms), median(bares), median(waveforms) / median(bares),
                        *std::min_element(ratios.begin(), ratios.end()),
                        *std::max_element(ratios.begin(), ratios.end()), reports);
            std::fflush(stdout);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "brevanta-waveform-bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
