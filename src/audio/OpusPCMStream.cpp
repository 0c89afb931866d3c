#include "OpusPCMStream.h"

#include "AudioError.h"
#include "CancellationError.h"

#include <opusfile.h>

#include <cmath>

namespace {

using Code = AudioError::Code;

constexpr int chunkFrames = 4096;
// opusfile's own pre-roll of 80 ms leaves the decoder audibly apart from a continuous decode
// for a while; starting half a second earlier lets it settle before the first wanted frame.
constexpr qint64 prerollFrames = 24000;

} // namespace

OpusPCMStream::OpusPCMStream(const QString& url, const AudioRange& range, double rate, int channels,
                             std::stop_token stop)
    : m_rate(rate), m_channels(channels), m_stop(std::move(stop)), m_opus(openOpusFile(url)) {
    if (!m_opus)
        throw AudioError(Code::corrupt);
    if (rate != 48000 || channels != op_channel_count(m_opus.get(), -1))
        throw AudioError(Code::unsupported);
    m_remaining = std::llround(range.duration() * 48000);
    const qint64 start = std::llround(range.startSeconds() * 48000);
    const qint64 from = std::max<qint64>(0, start - prerollFrames);
    if (op_pcm_seek(m_opus.get(), from) != 0)
        throw AudioError(Code::corrupt);
    std::vector<float> discarded(std::size_t(chunkFrames * channels));
    for (qint64 left = start - from; left > 0;) {
        const int read =
            op_read_float(m_opus.get(), discarded.data(),
                          int(std::min<qint64>(left, chunkFrames) * channels), nullptr);
        // Ending before the start is a seek past the end.
        if (read < 1)
            throw AudioError(Code::corrupt);
        left -= read;
    }
}

std::optional<std::vector<float>> OpusPCMStream::next() {
    throwIfCancelled(m_stop);
    std::vector<float> samples(std::size_t(chunkFrames * m_channels));
    qint64 filled = 0;
    while (filled < chunkFrames && m_remaining > 0) {
        const qint64 wanted = std::min(m_remaining, chunkFrames - filled);
        const int read = op_read_float(m_opus.get(), samples.data() + filled * m_channels,
                                       int(wanted * m_channels), nullptr);
        if (read < 1) {
            // One frame short is the rounding of the range; more is a file that ends early.
            if (read < 0 || m_remaining > 1)
                throw AudioError(Code::corrupt);
            m_remaining = 0;
            break;
        }
        filled += read;
        m_remaining -= read;
    }
    if (filled == 0)
        return std::nullopt;
    samples.resize(std::size_t(filled * m_channels));
    return samples;
}
