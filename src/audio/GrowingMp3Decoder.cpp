/*
 * Decodes an MP3 file on a thread of its own while the file is still being written, and passes
 * interleaved float blocks to a consumer. written() publishes how far the file and the encoder's
 * input have come; decode() sleeps in waitBeyond() until there are bytes past its offset, collects
 * samples in m_held, and release() hands over those the input covers. result() joins the thread
 * and gives the frame count, or nothing after a failure, even if some blocks were already
 * delivered.
 */
#include "GrowingMp3Decoder.h"

#include "FFmpegPointers.h"

#include <QFile>

#include <cstring>

namespace {

constexpr qint64 readBytes = 65536;

// The bytes of the MPEG audio Layer III frame a header starts, or 0 for any other header.
qint64 layer3FrameBytes(quint32 header) {
    static constexpr int mpeg1Rates[15] = {0,   32,  40,  48,  56,  64,  80, 96,
                                           112, 128, 160, 192, 224, 256, 320};
    static constexpr int mpeg2Rates[15] = {0,  8,  16, 24,  32,  40,  48, 56,
                                           64, 80, 96, 112, 128, 144, 160};
    static constexpr int sampleRates[3] = {44100, 48000, 32000};
    const quint32 version = (header >> 19) & 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const quint32 layer = (header >> 17) & 3;   // 1 Layer III
    const quint32 bitRate = (header >> 12) & 15;
    const quint32 sampleRate = (header >> 10) & 3;
    // The top 11 bits must all be set. Version 1 and sample rate 3 are reserved, bit rate 15 is
    // invalid, and bit rate 0 means free format, whose length the header does not tell.
    if ((header & 0xFFE00000u) != 0xFFE00000u || version == 1 || layer != 1 || bitRate == 0 ||
        bitRate == 15 || sampleRate == 3)
        return 0;
    const bool mpeg1 = version == 3;
    // MPEG-2 halves the base rate and MPEG-2.5 quarters it: 44100 becomes 22050 or 11025.
    const int rate = sampleRates[sampleRate] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int kilobits = (mpeg1 ? mpeg1Rates : mpeg2Rates)[bitRate];
    // Header 0xFFFB9000 is MPEG-1 at 128 kbit/s and 44100 Hz without padding: 144 * 128000 / 44100
    // rounds down to 417 bytes. The padding bit would make it 418.
    return qint64(mpeg1 ? 144 : 72) * kilobits * 1000 / rate + ((header >> 9) & 1);
}

} // namespace

GrowingMp3Decoder::GrowingMp3Decoder(const QString& url, qint64 framesStart, int rate, int channels,
                                     qint64 skip, Consume consume)
    : m_url(url), m_framesStart(framesStart), m_rate(rate), m_channels(channels), m_skip(skip),
      m_consume(std::move(consume)), m_extent{framesStart, 0, false}, m_thread([this] { run(); }) {}

// Wakes a thread asleep in waitBeyond(). One that is busy decoding or consuming notices only at
// its next wait.
GrowingMp3Decoder::~GrowingMp3Decoder() {
    {
        const std::lock_guard lock(m_mutex);
        m_abandoned = true;
    }
    m_changed.notify_all();
}

// The three values are replaced together under the lock, so the decoder never pairs a new audioEnd
// with an old framesIn. Bytes before audioEnd must already be readable from the file, as a short
// read ends the decoding.
void GrowingMp3Decoder::written(qint64 audioEnd, qint64 framesIn, bool complete) {
    {
        const std::lock_guard lock(m_mutex);
        m_extent = {audioEnd, framesIn, complete};
    }
    m_changed.notify_all();
}

// Blocks until the thread ends, which without an earlier failure takes a written() call with
// `complete` set. After the join, m_usable and m_delivered can be read without the lock.
std::optional<qint64> GrowingMp3Decoder::result() {
    if (m_thread.joinable())
        m_thread.join();
    if (!m_usable)
        return std::nullopt;
    return m_delivered;
}

// Returns a snapshot, or nothing once abandoned. A complete extent is returned even when it ends
// at or before `offset`, so callers compare audioEnd themselves.
std::optional<GrowingMp3Decoder::Extent> GrowingMp3Decoder::waitBeyond(qint64 offset) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock,
                   [&] { return m_abandoned || m_extent.complete || m_extent.audioEnd > offset; });
    if (m_abandoned)
        return std::nullopt;
    return m_extent;
}

void GrowingMp3Decoder::run() {
    try {
        m_usable = decode();
    } catch (...) {
        // Only means the finished file is decoded again.
    }
}

bool GrowingMp3Decoder::decode() {
    QFile file(m_url);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    const auto readAt = [&](qint64 offset, qint64 size, std::vector<uint8_t>& bytes) {
        // FFmpeg's parser and decoder may read past the end of their input, so zeroed padding
        // follows the data.
        bytes.assign(std::size_t(size) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        return file.seek(offset) && file.read(reinterpret_cast<char*>(bytes.data()), size) == size;
    };

    // The information frame is left out, as FFmpeg's demuxer leaves it out of the packets.
    std::vector<uint8_t> bytes;
    std::optional<Extent> extent = waitBeyond(m_framesStart + 3);
    if (!extent || extent->audioEnd < m_framesStart + 4 || !readAt(m_framesStart, 4, bytes))
        return false;
    const qint64 information = layer3FrameBytes(quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 |
                                                quint32(bytes[2]) << 8 | bytes[3]);
    if (information == 0)
        return false;
    qint64 offset = m_framesStart + information;

    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MP3);
    const CodecContextPtr decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    const ParserPtr parser(av_parser_init(AV_CODEC_ID_MP3));
    const PacketPtr packet(av_packet_alloc());
    const FramePtr frame(av_frame_alloc());
    if (!decoder || !parser || !packet || !frame ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return false;

    qint64 skipLeft = m_skip;
    bool refused = false;
    // Every frame the decoder has ready, its samples held until the encoder's input covers them.
    const auto receive = [&] {
        for (;;) {
            const int received = avcodec_receive_frame(decoder.get(), frame.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return;
            if (received < 0 || frame->sample_rate != m_rate ||
                frame->ch_layout.nb_channels != m_channels ||
                (frame->format != AV_SAMPLE_FMT_FLTP && frame->format != AV_SAMPLE_FMT_FLT)) {
                refused = true;
                return;
            }
            // The skip can span frames: skipping 1500 with frames of 1152 drops the first whole
            // and 348 samples of the second, whose block keeps 804.
            const qint64 count = frame->nb_samples;
            const qint64 from = std::min(skipLeft, count);
            skipLeft -= from;
            if (from < count) {
                std::vector<float>& block =
                    m_held.emplace_back(std::size_t((count - from) * m_channels));
                for (qint64 i = from; i < count; ++i) {
                    for (int channel = 0; channel < m_channels; ++channel) {
                        // Packed samples all lie in plane 0, already interleaved; planar ones have
                        // a plane for each channel.
                        const auto* plane = reinterpret_cast<const float*>(
                            frame->extended_data[frame->format == AV_SAMPLE_FMT_FLT ? 0 : channel]);
                        block[std::size_t((i - from) * m_channels + channel)] =
                            frame->format == AV_SAMPLE_FMT_FLT ? plane[i * m_channels + channel]
                                                               : plane[i];
                    }
                }
            }
            av_frame_unref(frame.get());
        }
    };
    // Feeds a chunk to the parser, which keeps a frame cut off at the chunk's end until the next
    // call. Null data flushes it, looping until no more output comes.
    const auto parse = [&](const uint8_t* data, int size) {
        do {
            uint8_t* out = nullptr;
            int outSize = 0;
            const int used = av_parser_parse2(parser.get(), decoder.get(), &out, &outSize, data,
                                              size, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (used < 0)
                return false;
            if (used > 0) {
                data += used;
                size -= used;
            }
            if (outSize > 0) {
                packet->data = out;
                packet->size = outSize;
                if (avcodec_send_packet(decoder.get(), packet.get()) < 0)
                    return false;
                receive();
            } else if (!data) {
                return true; // flushed
            }
        } while ((size > 0 || !data) && !refused);
        return !refused;
    };

    for (;;) {
        extent = waitBeyond(offset);
        if (!extent)
            return false;
        // Only a complete extent comes back without new bytes, so this is the end of the audio.
        if (extent->audioEnd <= offset)
            break;
        const qint64 size = std::min(readBytes, extent->audioEnd - offset);
        if (!readAt(offset, size, bytes) || !parse(bytes.data(), int(size)))
            return false;
        offset += size;
        release(*extent);
        if (m_refused)
            return false;
    }
    // Complete and read to its end: what the parser and the decoder still hold.
    if (!parse(nullptr, 0) || avcodec_send_packet(decoder.get(), nullptr) < 0)
        return false;
    // The null packet has put the decoder into draining, so this collects its last delayed frames.
    receive();
    if (refused)
        return false;
    release(*extent);
    // A decode that came out shorter than the encoder's input does not count as usable.
    return !m_refused && m_delivered == extent->framesIn;
}

// While the file grows, only whole blocks within framesIn go out. Once complete, the tail is
// trimmed: with 10000 frames in and 9216 delivered, a block of 1152 is cut to 784 and the blocks
// after it are dropped.
void GrowingMp3Decoder::release(const Extent& extent) {
    while (!m_held.empty()) {
        std::vector<float>& block = m_held.front();
        const qint64 frames = qint64(block.size()) / m_channels;
        if (extent.complete) {
            const qint64 left = extent.framesIn - m_delivered;
            if (left <= 0) {
                m_held.clear();
                return;
            }
            block.resize(std::size_t(std::min(frames, left) * m_channels));
        } else if (m_delivered + frames > extent.framesIn) {
            return;
        }
        deliver(block);
        if (m_refused)
            return;
        m_held.pop_front();
    }
}

// Frames count only after the consumer has returned. Its exception goes no further than m_refused,
// which makes decode() give up.
void GrowingMp3Decoder::deliver(std::span<const float> block) {
    try {
        m_consume(block);
        m_delivered += qint64(block.size()) / m_channels;
    } catch (...) {
        m_refused = true;
    }
}
