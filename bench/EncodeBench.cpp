// Encodes the same generated audio through the project's encoders and through the bare libraries
// with the same settings, in one run, and prints the speed of each and the ratio between them.
//
//   brevanta-encode-bench [minutes of audio, default 10] [rounds, default 3]

#include "BareLame.h"
#include "ConversionRecipe.h"
#include "FFmpegError.h"
#include "FFmpegLog.h"
#include "FFmpegPointers.h"
#include "LameEncoder.h"
#include "LamePointer.h"
#include "MusicSignal.h"
#include "MusicTags.h"
#include "NativeEncoder.h"
#include "Timing.h"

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

using MusicSignal::blockFrames;
using MusicSignal::channels;
using MusicSignal::rate;
// In kbit/s, as LAME takes it; bareAac multiplies by 1000 for FFmpeg's bit/s.
constexpr int bitrate = 192;
constexpr std::size_t chunkFrames = 4096; // what the conversion hands its encoder at a time

ConversionRecipe recipe(OutputFormat format) {
    ConversionRecipe value;
    value.format = format;
    value.bitrate = bitrate;
    return value;
}

// Feeds the encoder until the signal yields an empty piece. finish() belongs to the measured work,
// just as the bare encoders count their flush and their final writes.
void encodeThrough(AudioEncoder& encoder, std::int64_t frames) {
    MusicSignal::Feed feed(frames);
    for (auto piece = feed.next(chunkFrames); !piece.empty(); piece = feed.next(chunkFrames))
        encoder.write(piece);
    encoder.finish();
}

// Goes from the generated block through FFmpeg's AAC encoder into an M4A file, with no project
// encoder between. The muxer is created first, but its header waits until the encoder is open and
// the stream has its parameters.
void bareAac(const QString& path, std::int64_t frames) {
    const std::vector<float>& block = MusicSignal::block();
    AVFormatContext* opened = nullptr;
    checkFFmpeg(avformat_alloc_output_context2(&opened, nullptr, "ipod", qPrintable(path)),
                "muxer");
    const OutputFormatPtr muxer(opened);
    // Keeps volatile data such as library version strings out of the file, which a byte-for-byte
    // comparison needs.
    muxer->flags |= AVFMT_FLAG_BITEXACT;
    // The movie header then counts time in samples instead of the muxer's default milliseconds.
    checkFFmpeg(av_opt_set_int(muxer->priv_data, "movie_timescale", rate, 0), "muxer");
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    const CodecContextPtr encoder(avcodec_alloc_context3(codec));
    encoder->sample_rate = rate;
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->time_base = AVRational{1, rate};
    encoder->bit_rate = bitrate * 1000;
    encoder->profile = FF_PROFILE_AAC_LOW;
    // The M4A container keeps the AAC configuration in its header, not in the packets, so the
    // encoder has to supply it as extradata when it opens.
    encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_channel_layout_default(&encoder->ch_layout, channels);
    checkFFmpeg(avcodec_open2(encoder.get(), codec, nullptr), "encoder");
    AVStream* stream = avformat_new_stream(muxer.get(), nullptr);
    // Has to follow avcodec_open2, which fills in the extradata copied here.
    checkFFmpeg(avcodec_parameters_from_context(stream->codecpar, encoder.get()), "stream");
    // Only a request: writing the header may change the stream's time base, so send() rescales
    // every packet.
    stream->time_base = encoder->time_base;
    checkFFmpeg(avio_open(&muxer->pb, qPrintable(path), AVIO_FLAG_WRITE), "file");
    checkFFmpeg(avformat_write_header(muxer.get(), nullptr), "header");

    // The planar block, so that each encoder frame is a plain copy.
    std::vector<float> planar(block.size());
    // The left channel fills the first blockFrames values and the right one the rest: for f = 1,
    // block[2] goes to planar[1] and block[3] to planar[blockFrames + 1].
    for (std::size_t f = 0; f < blockFrames; ++f) {
        planar[f] = block[f * 2];
        planar[blockFrames + f] = block[f * 2 + 1];
    }
    const FramePtr frame(av_frame_alloc());
    const PacketPtr packet(av_packet_alloc());
    // Sends one frame, or null to flush, then writes out the packets that are ready. Receiving
    // stops when the encoder needs more input or has been fully drained.
    const auto send = [&](AVFrame* input) {
        checkFFmpeg(avcodec_send_frame(encoder.get(), input), "encode");
        while (avcodec_receive_packet(encoder.get(), packet.get()) == 0) {
            av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
            // This call takes over the packet's reference and leaves the packet blank, so it can
            // be reused without an unref.
            checkFFmpeg(av_interleaved_write_frame(muxer.get(), packet.get()), "write");
        }
    };
    std::size_t at = 0;
    for (std::int64_t done = 0; done < frames;) {
        // Full encoder frames until the end, where the last may be shorter: with a frame size of
        // 1024, 2500 frames go in as 1024, 1024 and 452.
        const int size = int(std::min<std::int64_t>(encoder->frame_size, frames - done));
        // Drops the previous buffer, which the encoder may still reference, and resets the fields.
        // They are therefore set again each time, before av_frame_get_buffer reads them to size
        // the new planes.
        av_frame_unref(frame.get());
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->nb_samples = size;
        frame->sample_rate = rate;
        av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
        checkFFmpeg(av_frame_get_buffer(frame.get(), 0), "frame");
        // The position carries over from frame to frame and wraps at the end of the block, so the
        // block repeats without a gap.
        for (int i = 0; i < size; ++i, at = (at + 1) % blockFrames) {
            reinterpret_cast<float*>(frame->data[0])[i] = planar[at];
            reinterpret_cast<float*>(frame->data[1])[i] = planar[blockFrames + at];
        }
        // Counted in samples, since the encoder's time base is 1/rate.
        frame->pts = done;
        done += size;
        send(frame.get());
    }
    // The encoder's delayed packets must reach the muxer before the trailer, which completes the
    // file's index.
    send(nullptr);
    checkFFmpeg(av_write_trailer(muxer.get()), "trailer");
}

// A file that cannot be opened counts as different.
bool sameBytes(const QString& a, const QString& b) {
    QFile first(a), second(b);
    return first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly) &&
           first.readAll() == second.readAll();
}

// One line of the report: the two encoders' labels and the work to time. Each function takes the
// output path.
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
    quietFFmpegLog();
    // Text that is not a number becomes 0, which ends in the usage message below.
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const auto frames = std::int64_t(minutes * 60 * rate);
    if (frames <= 0) {
        std::fprintf(stderr, "usage: %s [minutes] [rounds]\n", argv[0]);
        return 2;
    }
    QTemporaryDir dir;

    const Pair pairs[] = {
        {"MP3", "mp3", "LameEncoder", "bare libmp3lame",
         [&](const QString& path) {
             LameEncoder encoder(path, rate, channels, recipe(OutputFormat::mp3), MusicTags{},
                                 std::nullopt);
             encodeThrough(encoder, frames);
         },
         [&](const QString& path) { encodeWithBareLame(path, frames, bitrate, false); }},
        {"M4A", "m4a", "NativeEncoder", "bare FFmpeg aac",
         [&](const QString& path) {
             NativeEncoder encoder(path, rate, channels, recipe(OutputFormat::m4a));
             encodeThrough(encoder, frames);
         },
         [&](const QString& path) { bareAac(path, frames); }},
    };

    std::printf("%.1f min of stereo 44.1 kHz at %d kbit/s, best of %d rounds\n", minutes, bitrate,
                rounds);
    // Taken from the whole number of frames, so it matches the audio really encoded.
    const double audioSeconds = double(frames) / rate;
    try {
        for (const Pair& pair : pairs) {
            const QString oursPath = dir.filePath(QStringLiteral("ours.") + pair.extension);
            const QString barePath = dir.filePath(QStringLiteral("bare.") + pair.extension);
            Timing ours, bare;
            for (int round = 0; round < rounds; ++round) {
                // The two take turns within a round, so a slow spell of the machine is likely to
                // touch both. Both paths are reused in every round, and sameBytes later compares
                // what the last one left.
                bare = Timing::best(bare, Timing::measure([&] { pair.encodeBare(barePath); }));
                ours = Timing::best(ours, Timing::measure([&] { pair.encodeOurs(oursPath); }));
            }
            // Speeds are audio time over elapsed time: 600 s encoded in 5 s is 120x. The ratios
            // divide times instead, so above 1 the project's encoder is the slower one: 5.25 s
            // against 5.00 s gives 1.050.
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
