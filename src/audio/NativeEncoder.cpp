/*
 * Turns interleaved float samples into an M4A, WAV or AIFF file through FFmpeg. NativeEncoder
 * checks each call and passes whole frames to its Writer, which holds the encoder, the muxer and
 * the open file. PCM samples are quantised and encoded at once, while AAC samples wait in a FIFO
 * until they fill an encoder frame; both paths meet in encode(), which moves finished packets to
 * the muxer. The header is written during construction, and the file is complete only after
 * complete(), which finish() or the destructor calls.
 */
#include "NativeEncoder.h"

#include "AudioError.h"
#include "ConversionRecipe.h"
#include "FFmpegError.h"
#include "FFmpegOutputFile.h"
#include "FFmpegPointers.h"

#include <QFile>

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

struct Container {
    const char* muxer;
    AVCodecID codec;
    AVSampleFormat sampleFormat;
    int bits; // 0 for AAC
};

// M4A is settled before the bit depth is looked at, so an M4A recipe passes with whatever depth it
// holds, while a WAV recipe with 32 is rejected.
Container containerFor(const ConversionRecipe& recipe) {
    if (recipe.format == OutputFormat::m4a)
        return {"ipod", AV_CODEC_ID_AAC, AV_SAMPLE_FMT_FLTP, 0};
    if (recipe.bitDepth != 16 && recipe.bitDepth != 24)
        throw AudioError(AudioError::Code::invalidSettings);
    const bool wide = recipe.bitDepth == 24;
    // FFmpeg has no packed 24-bit sample format, so 24-bit PCM is handed over in 32-bit integers.
    const AVSampleFormat integer = wide ? AV_SAMPLE_FMT_S32 : AV_SAMPLE_FMT_S16;
    const int bits = int(recipe.bitDepth);
    switch (recipe.format) {
    case OutputFormat::wav:
        return {"wav", wide ? AV_CODEC_ID_PCM_S24LE : AV_CODEC_ID_PCM_S16LE, integer, bits};
    case OutputFormat::aiff:
        return {"aiff", wide ? AV_CODEC_ID_PCM_S24BE : AV_CODEC_ID_PCM_S16BE, integer, bits};
    // MP3 ends in invalidSettings even with a valid depth; M4A has returned above.
    case OutputFormat::mp3:
    case OutputFormat::m4a:
        break;
    }
    throw AudioError(AudioError::Code::invalidSettings);
}

// The nearest integer to x scaled by 2^(bits-1), halves away from zero, clamped to the range of
// a signed integer of that width (so +1.0 gives the largest value and -1.0 the smallest).
std::int32_t quantised(float x, int bits) {
    // For 16 bits the scale is 32768: 0.5 gives 16384, while 1.0 would give 32768, which the last
    // line cuts to 32767.
    const float scale = float(std::int32_t(1) << (bits - 1));
    // std::clamp lets a NaN through and lround has no defined result for one, so NaN becomes
    // silence. Clamping before scaling keeps infinities within the integer's range too.
    const float clamped = std::isnan(x) ? 0.0f : std::clamp(x, -1.0f, 1.0f);
    return std::min(std::int32_t(std::lround(clamped * scale)), std::int32_t(scale) - 1);
}

} // namespace

// One open FFmpeg encoder and muxer writing one file.
class NativeEncoder::Writer {
public:
    Writer(const QString& path, int rate, int channels, const ConversionRecipe& recipe);

    void write(const float* samples, int frames);
    // Drains the encoder and writes the container's trailer; the file is then closed.
    void complete();

private:
    AVFrame* nextFrame(int frames);
    void encodeFromFifo(int frames);
    void encode(AVFrame* frame);

    OutputFormatPtr m_container;
    CodecContextPtr m_encoder;
    // Belongs to the muxer context and is released with it.
    AVStream* m_stream = nullptr;
    AudioFifoPtr m_fifo; // AAC only: the encoder takes frames of exactly its frame size
    FramePtr m_frame{av_frame_alloc()};
    PacketPtr m_packet{av_packet_alloc()};
    int m_channels;
    int m_bits;
    // Timestamp of the next frame for the encoder, counted in sample frames from the start of the
    // file.
    std::int64_t m_pts = 0;
};

// The order matters: the encoder's flags must be set before it is opened, the FIFO and the stream
// parameters need values known only afterwards, and the header needs both the stream and the open
// file. A bad recipe or a missing encoder throws before the file is created.
NativeEncoder::Writer::Writer(const QString& path, int rate, int channels,
                              const ConversionRecipe& recipe)
    : m_channels(channels) {
    const Container container = containerFor(recipe);
    m_bits = container.bits;
    if (!m_frame || !m_packet)
        throw FFmpegError("Preparing the encoder", AVERROR(ENOMEM));

    AVFormatContext* muxer = nullptr;
    checkFFmpeg(avformat_alloc_output_context2(&muxer, nullptr, container.muxer,
                                               QFile::encodeName(path).constData()),
                "Preparing the output file");
    m_container.reset(muxer);
    // No "encoder" tag, no creation time: the file holds the audio and nothing about the writer.
    muxer->flags |= AVFMT_FLAG_BITEXACT;
    if (container.codec == AV_CODEC_ID_AAC) {
        // Edit-list times in whole samples, so the decoded length is exactly what was written.
        checkFFmpeg(av_opt_set_int(muxer->priv_data, "movie_timescale", rate, 0),
                    "Preparing the output file");
    }

    // An FFmpeg build can hold several AAC encoders, so the wanted one is chosen by name and not
    // left to the lookup by codec id.
    const AVCodec* codec = container.codec == AV_CODEC_ID_AAC
                               ? avcodec_find_encoder_by_name("aac")
                               : avcodec_find_encoder(container.codec);
    if (!codec)
        throw FFmpegError("Finding the encoder", AVERROR_ENCODER_NOT_FOUND);
    m_encoder.reset(avcodec_alloc_context3(codec));
    if (!m_encoder)
        throw FFmpegError("Preparing the encoder", AVERROR(ENOMEM));
    AVCodecContext* encoder = m_encoder.get();
    encoder->sample_rate = rate;
    encoder->sample_fmt = container.sampleFormat;
    encoder->time_base = AVRational{1, rate};
    av_channel_layout_default(&encoder->ch_layout, channels);
    if (container.codec == AV_CODEC_ID_AAC) {
        // The recipe counts in kilobits: 256 becomes 256000 bits per second.
        encoder->bit_rate = recipe.bitrate * 1000;
        encoder->profile = FF_PROFILE_AAC_LOW;
    } else {
        encoder->bits_per_raw_sample = container.bits;
    }
    // Such muxers store the codec's setup data once in the file header, so the encoder must supply
    // it apart from the packets.
    if (muxer->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    checkFFmpeg(avcodec_open2(encoder, codec, nullptr), "Opening the encoder");

    if (container.codec == AV_CODEC_ID_AAC) {
        // The frame size is only the starting capacity; the FIFO grows when a write needs more.
        m_fifo.reset(av_audio_fifo_alloc(encoder->sample_fmt, channels, encoder->frame_size));
        if (!m_fifo)
            throw FFmpegError("Preparing the encoder", AVERROR(ENOMEM));
    }

    m_stream = avformat_new_stream(muxer, nullptr);
    if (!m_stream)
        throw FFmpegError("Preparing the output file", AVERROR(ENOMEM));
    checkFFmpeg(avcodec_parameters_from_context(m_stream->codecpar, encoder),
                "Preparing the output file");
    // This is a request: writing the header may change the stream's time base, which is why
    // encode() rescales every packet.
    m_stream->time_base = encoder->time_base;

    openOutputFile(&muxer->pb, path, "Creating the output file");
    checkFFmpeg(avformat_write_header(muxer, nullptr), "Writing the output file");
}

// Expects frames to be above zero, since av_frame_get_buffer refuses an empty frame.
void NativeEncoder::Writer::write(const float* samples, int frames) {
    AVFrame* frame = nextFrame(frames);
    if (m_fifo) {
        // AAC takes one plane per channel: in stereo, frame 3 of the second channel comes from
        // samples[7].
        for (int c = 0; c < m_channels; ++c) {
            auto* plane = reinterpret_cast<float*>(frame->extended_data[c]);
            for (int f = 0; f < frames; ++f)
                plane[f] = samples[std::size_t(f) * std::size_t(m_channels) + std::size_t(c)];
        }
        if (av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void**>(frame->extended_data),
                                frames) < frames)
            throw FFmpegError("Queueing audio", AVERROR(ENOMEM));
        const int frameSize = m_encoder->frame_size;
        // With a frame size of 1024, 2500 queued frames give two encoder frames and leave 452 for
        // the next write or complete(). Reusing m_frame here is possible because its samples are
        // already in the FIFO.
        while (av_audio_fifo_size(m_fifo.get()) >= frameSize)
            encodeFromFifo(frameSize);
        return;
    }

    const std::size_t count = std::size_t(frames) * std::size_t(m_channels);
    if (m_bits == 16) {
        auto* out = reinterpret_cast<std::int16_t*>(frame->data[0]);
        for (std::size_t i = 0; i < count; ++i)
            out[i] = std::int16_t(quantised(samples[i], 16));
    } else {
        // 24-bit samples travel in the top three bytes of 32-bit ones.
        auto* out = reinterpret_cast<std::int32_t*>(frame->data[0]);
        // The extremes still fit: 8388607 becomes 2147483392 and -8388608 becomes -2147483648.
        for (std::size_t i = 0; i < count; ++i)
            out[i] = quantised(samples[i], 24) * 256;
    }
    frame->pts = m_pts;
    m_pts += frames;
    encode(frame);
}

void NativeEncoder::Writer::complete() {
    if (m_fifo) {
        // The encoder takes one shorter frame at the end; its edit list trims the rest.
        if (const int left = av_audio_fifo_size(m_fifo.get()); left > 0)
            encodeFromFifo(left);
    }
    // The null frame makes the encoder give out the packets it still holds; it accepts no frames
    // afterwards. This has to precede the trailer, which ends the packet sequence.
    encode(nullptr);
    checkFFmpeg(av_write_trailer(m_container.get()), "Completing the output file");
    // Closing flushes buffered bytes, so a write error may show up only here.
    checkFFmpeg(avio_closep(&m_container->pb), "Closing the output file");
}

// Prepares the shared m_frame with a new buffer. The encoder may still hold a reference to the
// previous one, so that is let go and not overwritten. The unref also resets the fields, so each
// is set again.
AVFrame* NativeEncoder::Writer::nextFrame(int frames) {
    AVFrame* frame = m_frame.get();
    av_frame_unref(frame);
    frame->format = m_fifo ? AV_SAMPLE_FMT_FLTP : m_encoder->sample_fmt;
    frame->nb_samples = frames;
    frame->sample_rate = m_encoder->sample_rate;
    checkFFmpeg(av_channel_layout_copy(&frame->ch_layout, &m_encoder->ch_layout),
                "Preparing audio");
    checkFFmpeg(av_frame_get_buffer(frame, 0), "Preparing audio");
    return frame;
}

// The caller must not ask for more than the FIFO holds. Timestamps are given as audio leaves the
// queue, so they follow the encoder's frames and not the sizes of the writes.
void NativeEncoder::Writer::encodeFromFifo(int frames) {
    AVFrame* frame = nextFrame(frames);
    if (av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(frame->extended_data), frames) <
        frames)
        throw FFmpegError("Reading queued audio", AVERROR_BUG);
    frame->pts = m_pts;
    m_pts += frames;
    encode(frame);
}

// Sends one frame, or null to drain, then takes out every packet that is ready. Because the output
// is emptied each time, the next send is not refused with EAGAIN.
void NativeEncoder::Writer::encode(AVFrame* frame) {
    checkFFmpeg(avcodec_send_frame(m_encoder.get(), frame), "Encoding audio");
    for (;;) {
        const int result = avcodec_receive_packet(m_encoder.get(), m_packet.get());
        // EAGAIN means the encoder wants more input and EOF ends a drain; neither is a failure.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return;
        checkFFmpeg(result, "Encoding audio");
        av_packet_rescale_ts(m_packet.get(), m_encoder->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        // The muxer takes over the packet's data and leaves m_packet blank, ready for the next
        // round without an unref.
        checkFFmpeg(av_interleaved_write_frame(m_container.get(), m_packet.get()),
                    "Writing the output file");
    }
}

// A fraction in the rate is cut off, as FFmpeg counts whole hertz.
NativeEncoder::NativeEncoder(const QString& url, double rate, int channels,
                             const ConversionRecipe& recipe)
    : m_file(std::make_unique<Writer>(url, int(rate), channels, recipe)), m_channels(channels) {}

NativeEncoder::~NativeEncoder() {
    if (!m_file)
        return;
    // Released unfinished: the file is still completed, as far as that goes; nobody is left to
    // hear of a failure, and the caller deletes such a file anyway.
    try {
        // An exception leaving a destructor would end the program.
        m_file->complete();
    } catch (const std::exception&) {
    }
}

void NativeEncoder::write(std::span<const float> samples) {
    if (!m_file)
        throw AudioError(AudioError::Code::encode);
    // Only whole frames are written: five stereo samples give two frames, and the fifth sample is
    // dropped.
    const std::size_t frames = samples.size() / std::size_t(m_channels);
    if (frames == 0)
        return;
    if (frames > std::size_t(std::numeric_limits<int>::max()))
        throw AudioError(AudioError::Code::encode);
    m_file->write(samples.data(), int(frames));
}

void NativeEncoder::finish() {
    // Cleared first: a failed completion leaves a finished encoder, not a half-open file.
    const std::unique_ptr<Writer> writer = std::move(m_file);
    // Empty on a second call, which then does nothing.
    if (writer)
        writer->complete();
}
