// Decode throughput of the PCM streams against FFmpeg's own decoding of the same files, measured
// in the same run, and the process's peak memory. Makes its inputs itself with the ffmpeg tool.

#include "FFmpegError.h"
#include "FFmpegLog.h"
#include "FFmpegPointers.h"
#include "MediaProbe.h"
#include "PCMStream.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

// The best of these counts: the others waited for a noisy machine. The decoders take turns in
// every round, so that a busy spell hurts them alike.
constexpr int rounds = 5;

struct Input {
    QString label;
    QString path;
    double seconds = 0;
};

std::unique_ptr<QProcess> startEncode(const QString& folder, double seconds,
                                      const QStringList& codec, const QString& name) {
    const QString length = QString::number(seconds);
    auto process = std::make_unique<QProcess>();
    process->setWorkingDirectory(folder);
    process->start(
        QStandardPaths::findExecutable("ffmpeg"),
        QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                    "anoisesrc=color=pink:amplitude=0.3:sample_rate=44100:duration=" + length, "-f",
                    "lavfi", "-i", "sine=frequency=330:sample_rate=44100:duration=" + length,
                    "-filter_complex", "[0:a][1:a]join=inputs=2:channel_layout=stereo"} +
            codec + QStringList{name});
    return process;
}

std::vector<Input> makeInputs(const QString& folder) {
    struct Wanted {
        QString label;
        double seconds;
        QStringList codec;
        QString name;
    };
    const std::vector<Wanted> wanted{
        {"MP3, 1 min", 60, {"-c:a", "libmp3lame", "-b:a", "192k"}, "short.mp3"},
        {"MP3, 10 min", 600, {"-c:a", "libmp3lame", "-b:a", "192k"}, "long.mp3"},
        {"AAC (M4A), 10 min", 600, {"-c:a", "aac", "-b:a", "192k"}, "long.m4a"},
        {"Opus, 10 min", 600, {"-c:a", "libopus", "-b:a", "128k"}, "long.opus"}};
    std::vector<std::unique_ptr<QProcess>> encodes;
    for (const Wanted& input : wanted)
        encodes.push_back(startEncode(folder, input.seconds, input.codec, input.name));
    std::vector<Input> inputs;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        QProcess& process = *encodes[i];
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            throw std::runtime_error("ffmpeg could not make " + wanted[i].name.toStdString() +
                                     ": " + process.readAllStandardError().toStdString());
        inputs.push_back(
            {wanted[i].label, QDir(folder).filePath(wanted[i].name), wanted[i].seconds});
    }
    return inputs;
}

// FFmpeg alone: demux and decode to the decoder's own sample format, nothing more. Opus goes
// through libopus, the library opusfile decodes with, rather than FFmpeg's own decoder.
qint64 bareFFmpegDecode(const QString& path) {
    AVFormatContext* raw = nullptr;
    checkFFmpeg(avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr),
                "open");
    const InputFormatPtr context(raw);
    checkFFmpeg(avformat_find_stream_info(raw, nullptr), "stream info");
    const AVCodec* codec = nullptr;
    const int index = checkFFmpeg(av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0),
                                  "audio stream");
    if (codec->id == AV_CODEC_ID_OPUS)
        codec = avcodec_find_decoder_by_name("libopus");
    const CodecContextPtr decoder(avcodec_alloc_context3(codec));
    checkFFmpeg(avcodec_parameters_to_context(decoder.get(), raw->streams[index]->codecpar),
                "parameters");
    decoder->pkt_timebase = raw->streams[index]->time_base;
    checkFFmpeg(avcodec_open2(decoder.get(), codec, nullptr), "decoder");
    const PacketPtr packet(av_packet_alloc());
    const FramePtr frame(av_frame_alloc());
    qint64 samples = 0;
    const auto drain = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            samples += frame->nb_samples;
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(raw, packet.get()) >= 0) {
        if (packet->stream_index == index)
            checkFFmpeg(avcodec_send_packet(decoder.get(), packet.get()), "decode");
        av_packet_unref(packet.get());
        drain();
    }
    avcodec_send_packet(decoder.get(), nullptr);
    drain();
    return samples;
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

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024; // kilobytes on Linux
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    quietFFmpegLog();
    QTemporaryDir folder;
    try {
        std::printf("Making the inputs (10 minutes of stereo audio in each format)...\n");
        const std::vector<Input> inputs = makeInputs(folder.path());
        std::printf("peak memory before decoding: %.1f MB\n\n", peakMegabytes());
        std::printf("%-20s %-18s %12s %12s %7s %10s\n", "input", "decoded", "x real time",
                    "bare FFmpeg", "ratio", "peak MB");
        for (const Input& input : inputs) {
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
