/*
 * Copies one audio stream into a new M4A file without decoding it, adding the metadata items and
 * the cover set beforehand. copy() only translates a full disk into an AudioError; copyPackets()
 * does the work: it describes the streams, writes the header, then the cover, then the audio
 * packets with shifted times, and last the trailer. The stored items and cover aren't changed, so
 * they remain for another copy.
 */
#include "M4ARemuxer.h"

#include "AudioError.h"
#include "FFmpegError.h"
#include "FFmpegOutputFile.h"
#include "FFmpegPointers.h"

#include <QFile>

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>

namespace {

// The stream belongs to the output context and is freed with it.
AVStream* newStream(AVFormatContext& output) {
    AVStream* stream = avformat_new_stream(&output, nullptr);
    if (!stream)
        throw FFmpegError("Adding a stream to the M4A file", AVERROR(ENOMEM));
    return stream;
}

PacketPtr newPacket() {
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        throw FFmpegError("Allocating a packet", AVERROR(ENOMEM));
    return packet;
}

} // namespace

void M4ARemuxer::setItem(const char* key, const QString& value) {
    m_items.append({key, value.toUtf8()});
}

void M4ARemuxer::setCover(const QByteArray& picture, AVCodecID codec, QSize size) {
    m_cover = Cover{picture, codec, size};
}

int64_t M4ARemuxer::copy(AVFormatContext& input, int streamIndex, int64_t startOffset) const {
    try {
        return copyPackets(input, streamIndex, startOffset);
    } catch (const FFmpegError& error) {
        // Callers take any other failure of the copy for one of their own; this one is the disk's.
        if (error.isOutOfSpace())
            throw AudioError(AudioError::Code::diskFull);
        throw;
    }
}

int64_t M4ARemuxer::copyPackets(AVFormatContext& input, int streamIndex,
                                int64_t startOffset) const {
    const QByteArray path = QFile::encodeName(m_destination);
    AVFormatContext* allocated = nullptr;
    checkFFmpeg(avformat_alloc_output_context2(&allocated, nullptr, "ipod", path.constData()),
                "Creating the M4A muxer");
    // Owns the context from here on, so the throws below free it.
    const OutputFormatPtr output(allocated);
    // Keeps the muxer's own signature out of the file's items.
    output->flags |= AVFMT_FLAG_BITEXACT;

    const AVStream& source = *input.streams[streamIndex];
    // Edit-list times in whole samples: at the muxer's default of milliseconds the copy's end
    // would be rounded and it would decode to a different length than its source.
    checkFFmpeg(
        av_opt_set_int(output->priv_data, "movie_timescale", source.codecpar->sample_rate, 0),
        "Creating the M4A muxer");
    AVStream* audio = newStream(*output);
    checkFFmpeg(avcodec_parameters_copy(audio->codecpar, source.codecpar),
                "Copying the stream parameters");
    // The source container's tag may not suit this one; 0 lets the muxer choose.
    audio->codecpar->codec_tag = 0;
    // Only a wish: writing the header may settle on another time base, which is why packets are
    // rescaled later.
    audio->time_base = source.time_base;

    AVStream* cover = nullptr;
    if (m_cover) {
        cover = newStream(*output);
        cover->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        cover->codecpar->codec_id = m_cover->codec;
        cover->codecpar->width = m_cover->size.width();
        cover->codecpar->height = m_cover->size.height();
        // Marks the one-picture video stream as cover art rather than as a film track.
        cover->disposition = AV_DISPOSITION_ATTACHED_PIC;
        cover->time_base = {1, 90000};
    }
    for (const auto& [key, value] : m_items)
        checkFFmpeg(av_dict_set(&output->metadata, key, value.constData(), 0),
                    "Setting a metadata item");

    openOutputFile(&output->pb, m_destination, "Creating the M4A file");
    // Streams and metadata must be complete by now, as the muxer sets itself up from them here.
    checkFFmpeg(avformat_write_header(output.get(), nullptr), "Writing the M4A header");

    const PacketPtr packet = newPacket();
    if (cover) {
        checkFFmpeg(av_new_packet(packet.get(), int(m_cover->picture.size())),
                    "Allocating the cover packet");
        std::memcpy(packet->data, m_cover->picture.constData(), size_t(m_cover->picture.size()));
        packet->stream_index = cover->index;
        packet->flags |= AV_PKT_FLAG_KEY;
        packet->pts = packet->dts = 0;
        // Takes over the packet's data and leaves the packet blank, so the loop below can use it
        // again.
        checkFFmpeg(av_interleaved_write_frame(output.get(), packet.get()), "Writing the cover");
    }

    for (unsigned i = 0; i < input.nb_streams; ++i) {
        // Lets the demuxer skip the other streams. The setting stays on the input after this
        // function returns.
        if (int(i) != streamIndex)
            input.streams[i]->discard = AVDISCARD_ALL;
    }
    int64_t end = 0;
    for (;;) {
        const int read = av_read_frame(&input, packet.get());
        if (read == AVERROR_EOF)
            break;
        checkFFmpeg(read, "Reading a packet");
        // A demuxer may still deliver packets of discarded streams, so they are dropped here too.
        if (packet->stream_index != streamIndex) {
            av_packet_unref(packet.get());
            continue;
        }
        if (packet->pts != AV_NOPTS_VALUE) {
            packet->pts -= startOffset;
            // Measured before the rescaling, so the returned end is in the source's time base.
            // With startOffset 1024, a packet at 2048 lasting 1024 moves to 1024 and gives an end
            // of 2048. The maximum keeps a packet that ends earlier from lowering it, and packets
            // without a time don't count.
            end = std::max(end, packet->pts + packet->duration);
        }
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts -= startOffset;
        av_packet_rescale_ts(packet.get(), source.time_base, audio->time_base);
        packet->stream_index = audio->index;
        // The byte position was that of the source file; -1 means unknown.
        packet->pos = -1;
        checkFFmpeg(av_interleaved_write_frame(output.get(), packet.get()), "Writing a packet");
    }
    checkFFmpeg(av_write_trailer(output.get()), "Finishing the M4A file");
    // Closing writes out what is still buffered, so a full disk may show only here; it must come
    // after the trailer and be checked.
    checkFFmpeg(avio_closep(&output->pb), "Closing the M4A file");
    return end;
}
