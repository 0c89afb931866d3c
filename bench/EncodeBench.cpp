// Encodes the same generated audio through the project's encoders and through the bare libraries
// with the same settings, in one run, and prints the speed of each and the ratio between them.
//
//   brevanta-encode-bench [minutes of audio, default 10] [rounds, default 3]

#include "ConversionRecipe.h"
#include "FFmpegError.h"
#include "FFmpegPointers.h"
#include "LameEncoder.h"
#include "LamePointer.h"
#include "MusicTags.h"
#include "NativeEncoder.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" {
#include <libavutil/opt.h>
}

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

constexpr int rate = 44100;
constexpr int channels = 2;
constexpr int bitrate = 192;
constexpr std::size_t chunkFrames = 4096; // what the conversion hands its encoder at a time
constexpr std::size_t blockFrames = 10 * rate;

// Ten seconds of music-like stereo (chords with a moving envelope over quiet noise), repeated.
std::vector<float> makeBlock() {
    std::mt19937 generator(1);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    std::vector<float> block(blockFrames * channels);
    const double notes[] = {110.0, 220.0, 277.18, 329.63, 440.0, 659.25, 1318.5};
    for (std::size_t f = 0; f < blockFrames; ++f) {
        const double t = double(f) / rate;
        const double envelope = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 0.7 * t);
        double left = 0, right = 0;
        for (std::size_t n = 0; n < std::size(notes); ++n) {
            const double tone = std::sin(2 * std::numbers::pi * notes[n] * t) / double(n + 2);
            left += tone * (n % 2 ? envelope : 1.0);
            right += tone * (n % 2 ? 1.0 : envelope);
        }
        block[f * 2] = float(0.25 * left) + noise(generator);
        block[f * 2 + 1] = float(0.25 * right) + noise(generator);
    }
    return block;
}

// Hands out `total` frames of the block, cyclically, in pieces of at most `most` frames.
class Feed {
public:
    Feed(const std::vector<float>& block, std::int64_t total) : m_block(block), m_left(total) {}

    std::span<const float> next(std::size_t most) {
        const std::size_t frames = std::min({most, blockFrames - m_at, std::size_t(m_left)});
        const std::span<const float> piece(m_block.data() + m_at * channels, frames * channels);
        m_at = (m_at + frames) % blockFrames;
        m_left -= std::int64_t(frames);
        return piece;
    }

private:
    const std::vector<float>& m_block;
    std::size_t m_at = 0;
    std::int64_t m_left;
};

ConversionRecipe recipe(OutputFormat format) {
    ConversionRecipe value;
    value.format = format;
    value.bitrate = bitrate;
    return value;
}

void encodeThrough(AudioEncoder& encoder, const std::vector<float>& block, std::int64_t frames) {
    Feed feed(block, frames);
    for (auto piece = feed.next(chunkFrames); !piece.empty(); piece = feed.next(chunkFrames))
        encoder.write(piece);
    encoder.finish();
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

void bareLame(const QString& path, const std::vector<float>& block, std::int64_t frames) {
    const LamePtr lame(lame_init());
    lame_set_in_samplerate(lame.get(), rate);
    lame_set_out_samplerate(lame.get(), rate);
    lame_set_num_channels(lame.get(), channels);
    lame_set_brate(lame.get(), bitrate);
    lame_set_quality(lame.get(), 2);
    lame_set_VBR(lame.get(), vbr_off);
    lame_set_bWriteVbrTag(lame.get(), 1);
    if (lame_init_params(lame.get()) != 0)
        throw std::runtime_error("lame_init_params failed");
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(qPrintable(path), "w+b"));
    if (!file)
        throw std::runtime_error("cannot create the output file");
    std::vector<unsigned char> buffer(chunkFrames * 5 / 4 + 7200);
    Feed feed(block, frames);
    for (auto piece = feed.next(chunkFrames); !piece.empty(); piece = feed.next(chunkFrames)) {
        const int n = lame_encode_buffer_interleaved_ieee_float(lame.get(), piece.data(),
                                                                int(piece.size() / channels),
                                                                buffer.data(), int(buffer.size()));
        if (n < 0 || std::fwrite(buffer.data(), 1, std::size_t(n), file.get()) != std::size_t(n))
            throw std::runtime_error("encoding failed");
    }
    const int n = lame_encode_flush(lame.get(), buffer.data(), int(buffer.size()));
    if (n < 0 || std::fwrite(buffer.data(), 1, std::size_t(n), file.get()) != std::size_t(n))
        throw std::runtime_error("flushing failed");
    const std::size_t tag = lame_get_lametag_frame(lame.get(), buffer.data(), buffer.size());
    if (std::fseek(file.get(), 0, SEEK_SET) != 0 ||
        std::fwrite(buffer.data(), 1, tag, file.get()) != tag || std::fflush(file.get()) != 0 ||
        ::fsync(fileno(file.get())) != 0)
        throw std::runtime_error("writing the information frame failed");
}

void bareAac(const QString& path, const std::vector<float>& block, std::int64_t frames) {
    AVFormatContext* opened = nullptr;
    checkFFmpeg(avformat_alloc_output_context2(&opened, nullptr, "ipod", qPrintable(path)),
                "muxer");
    const OutputFormatPtr muxer(opened);
    muxer->flags |= AVFMT_FLAG_BITEXACT;
    checkFFmpeg(av_opt_set_int(muxer->priv_data, "movie_timescale", rate, 0), "muxer");
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    const CodecContextPtr encoder(avcodec_alloc_context3(codec));
    encoder->sample_rate = rate;
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->time_base = AVRational{1, rate};
    encoder->bit_rate = bitrate * 1000;
    encoder->profile = FF_PROFILE_AAC_LOW;
    encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_channel_layout_default(&encoder->ch_layout, channels);
    checkFFmpeg(avcodec_open2(encoder.get(), codec, nullptr), "encoder");
    AVStream* stream = avformat_new_stream(muxer.get(), nullptr);
    checkFFmpeg(avcodec_parameters_from_context(stream->codecpar, encoder.get()), "stream");
    stream->time_base = encoder->time_base;
    checkFFmpeg(avio_open(&muxer->pb, qPrintable(path), AVIO_FLAG_WRITE), "file");
    checkFFmpeg(avformat_write_header(muxer.get(), nullptr), "header");

    // The planar block, so that each encoder frame is a plain copy.
    std::vector<float> planar(block.size());
    for (std::size_t f = 0; f < blockFrames; ++f) {
        planar[f] = block[f * 2];
        planar[blockFrames + f] = block[f * 2 + 1];
    }
    const FramePtr frame(av_frame_alloc());
    const PacketPtr packet(av_packet_alloc());
    const auto send = [&](AVFrame* input) {
        checkFFmpeg(avcodec_send_frame(encoder.get(), input), "encode");
        while (avcodec_receive_packet(encoder.get(), packet.get()) == 0) {
            av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
            checkFFmpeg(av_interleaved_write_frame(muxer.get(), packet.get()), "write");
        }
    };
    std::size_t at = 0;
    for (std::int64_t done = 0; done < frames;) {
        const int size = int(std::min<std::int64_t>(encoder->frame_size, frames - done));
        av_frame_unref(frame.get());
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->nb_samples = size;
        frame->sample_rate = rate;
        av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
        checkFFmpeg(av_frame_get_buffer(frame.get(), 0), "frame");
        for (int i = 0; i < size; ++i, at = (at + 1) % blockFrames) {
            reinterpret_cast<float*>(frame->data[0])[i] = planar[at];
            reinterpret_cast<float*>(frame->data[1])[i] = planar[blockFrames + at];
        }
        frame->pts = done;
        done += size;
        send(frame.get());
    }
    send(nullptr);
    checkFFmpeg(av_write_trailer(muxer.get()), "trailer");
}

// Wall-clock and processor time of one piece of work. The processor time (user and system) is
// what the ratio uses: it holds steady when other programs load the machine.
struct Timing {
    double wall = std::numeric_limits<double>::infinity();
    double cpu = std::numeric_limits<double>::infinity();
};

double processorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

Timing measure(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processorSeconds();
    work();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            processorSeconds() - cpuStart};
}

Timing best(const Timing& a, const Timing& b) {
    return {std::min(a.wall, b.wall), std::min(a.cpu, b.cpu)};
}

bool sameBytes(const QString& a, const QString& b) {
    QFile first(a), second(b);
    return first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly) &&
           first.readAll() == second.readAll();
}

struct Pair {
    const char* name;
    const char* extension;
    const char* ours;
    const char* bare;
    std::function<void(const QString&)> encodeOurs;
    std::function<void(const QString&)> encodeBare;
};

} // namespace

int main(int argc, char** argv) {
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const auto frames = std::int64_t(minutes * 60 * rate);
    if (frames <= 0) {
        std::fprintf(stderr, "usage: %s [minutes] [rounds]\n", argv[0]);
        return 2;
    }
    QTemporaryDir dir;
    const std::vector<float> block = makeBlock();

    const Pair pairs[] = {
        {"MP3", "mp3", "LameEncoder", "bare libmp3lame",
         [&](const QString& path) {
             LameEncoder encoder(path, rate, channels, recipe(OutputFormat::mp3), MusicTags{},
                                 std::nullopt);
             encodeThrough(encoder, block, frames);
         },
         [&](const QString& path) { bareLame(path, block, frames); }},
        {"M4A", "m4a", "NativeEncoder", "bare FFmpeg aac",
         [&](const QString& path) {
             NativeEncoder encoder(path, rate, channels, recipe(OutputFormat::m4a));
             encodeThrough(encoder, block, frames);
         },
         [&](const QString& path) { bareAac(path, block, frames); }},
    };

    std::printf("%.1f min of stereo 44.1 kHz at %d kbit/s, best of %d rounds\n", minutes, bitrate,
                rounds);
    const double audioSeconds = double(frames) / rate;
    try {
        for (const Pair& pair : pairs) {
            const QString oursPath = dir.filePath(QStringLiteral("ours.") + pair.extension);
            const QString barePath = dir.filePath(QStringLiteral("bare.") + pair.extension);
            Timing ours, bare;
            for (int round = 0; round < rounds; ++round) {
                bare = best(bare, measure([&] { pair.encodeBare(barePath); }));
                ours = best(ours, measure([&] { pair.encodeOurs(oursPath); }));
            }
            std::printf("%s  %-14s %5.1fx real time (processor %5.1fx)   %-16s %5.1fx real time "
                        "(processor %5.1fx)\n     ratio %.3f in processor time (goal <= 1.05), "
                        "%.3f in wall-clock time; the two files are %s\n",
                        pair.name, pair.ours, audioSeconds / ours.wall, audioSeconds / ours.cpu,
                        pair.bare, audioSeconds / bare.wall, audioSeconds / bare.cpu,
                        ours.cpu / bare.cpu, ours.wall / bare.wall,
                        sameBytes(oursPath, barePath) ? "identical" : "DIFFERENT");
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
