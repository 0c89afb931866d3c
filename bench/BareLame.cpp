/*
 * Encodes the generated music to an MP3 file by calling LAME directly. Pieces from the feed are
 * encoded and written in turn, then the encoder is flushed and the information frame is written
 * over the start of the file. One buffer serves all three stages.
 */
#include "BareLame.h"

#include "LamePointer.h"
#include "MusicSignal.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::size_t chunkFrames = 4096; // what the conversion hands its encoder at a time

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

void encodeWithBareLame(const QString& path, std::int64_t frames, int bitrate, bool vbr) {
    using namespace MusicSignal;
    const LamePtr lame(lame_init());
    lame_set_in_samplerate(lame.get(), rate);
    lame_set_out_samplerate(lame.get(), rate);
    lame_set_num_channels(lame.get(), channels);
    lame_set_brate(lame.get(), bitrate);
    lame_set_quality(lame.get(), 2);
    lame_set_VBR(lame.get(), vbr ? vbr_mtrh : vbr_off);
    if (vbr)
        lame_set_VBR_quality(lame.get(), 2.0f);
    lame_set_bWriteVbrTag(lame.get(), 1);
    if (lame_init_params(lame.get()) != 0)
        throw std::runtime_error("lame_init_params failed");
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(qPrintable(path), "w+b"));
    if (!file)
        throw std::runtime_error("cannot create the output file");
    // LAME's worst case is 1.25 bytes per frame plus 7200: here 5120 + 7200 = 12320 bytes.
    std::vector<unsigned char> buffer(chunkFrames * 5 / 4 + 7200);
    Feed feed(frames);
    for (auto piece = feed.next(chunkFrames); !piece.empty(); piece = feed.next(chunkFrames)) {
        const int n = lame_encode_buffer_interleaved_ieee_float(lame.get(), piece.data(),
                                                                int(piece.size() / channels),
                                                                buffer.data(), int(buffer.size()));
        // Zero bytes is a normal result, as LAME may hold input back until it has a whole frame;
        // only negative values are errors.
        if (n < 0 || std::fwrite(buffer.data(), 1, std::size_t(n), file.get()) != std::size_t(n))
            throw std::runtime_error("encoding failed");
    }
    const int n = lame_encode_flush(lame.get(), buffer.data(), int(buffer.size()));
    if (n < 0 || std::fwrite(buffer.data(), 1, std::size_t(n), file.get()) != std::size_t(n))
        throw std::runtime_error("flushing failed");
    // Fetched after the flush, when the totals are final. It replaces the placeholder frame LAME
    // put first in the stream, hence the seek to 0. fflush must precede fsync, which sees only
    // what stdio has handed to the kernel.
    const std::size_t tag = lame_get_lametag_frame(lame.get(), buffer.data(), buffer.size());
    if (std::fseek(file.get(), 0, SEEK_SET) != 0 ||
        std::fwrite(buffer.data(), 1, tag, file.get()) != tag || std::fflush(file.get()) != 0 ||
        ::fsync(fileno(file.get())) != 0)
        throw std::runtime_error("writing the information frame failed");
}
