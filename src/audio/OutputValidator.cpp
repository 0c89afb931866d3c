/*
 * Checks a written file in two stages and turns each failed comparison into a validation error
 * through require(). inspect() compares the probed description with the expected format, length,
 * rate and channels, and its result gives decode() the range and track to read. decode() then
 * counts the frames that really come out, since a file may describe itself correctly and still
 * decode short or hold non-finite samples.
 */
#include "OutputValidator.h"

#include "AudioError.h"
#include "FFmpegInput.h"
#include "MediaProbe.h"
#include "PCMStream.h"

#include <algorithm>
#include <cmath>

namespace {

void require(bool condition) {
    if (!condition)
        throw AudioError(AudioError::Code::validation);
}

// The strings must match the probe's codec field exactly, the trailing space of the AAC code
// included.
QString expectedCodec(OutputFormat format) {
    switch (format) {
    case OutputFormat::mp3:
        return QStringLiteral(".mp3");
    case OutputFormat::m4a:
        return QStringLiteral("aac ");
    case OutputFormat::wav:
    case OutputFormat::aiff:
        return QStringLiteral("lpcm");
    }
    return {};
}

// A cover picture is an attached picture, not a video track.
bool hasVideoTrack(const QString& url) {
    const FFmpegInput input(url);
    const AVFormatContext* context = input.context();
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return true;
    }
    return false;
}

} // namespace

// At 44,100 Hz the lossy limit is 0.08 s, as 2304 frames last only about 0.052 s; below 28,800 Hz
// the frame term takes over, giving 0.144 s at 16,000 Hz. Lossless output may be off by two
// frames.
double OutputValidator::tolerance(OutputFormat format, double rate) {
    return isLossy(format) ? std::max(2304 / rate, 0.08) : 2 / rate;
}

MediaSource OutputValidator::validate(const QString& url, OutputFormat format, double duration,
                                      double rate, int channels, const std::stop_token& stop) {
    const MediaSource probed = inspect(url, format, duration, rate, channels);
    decode(url, probed, format, duration, rate, channels, stop);
    return probed;
}

MediaSource OutputValidator::inspect(const QString& url, OutputFormat format, double duration,
                                     double rate, int channels) {
    const MediaSource probed = MediaProbe().inspect(url, std::nullopt, std::nullopt);
    // Comes before first(), which needs a non-empty list.
    require(probed.tracks.size() == 1);
    const AudioTrackInfo& track = probed.tracks.first();
    require(track.channels == channels && std::fabs(track.sampleRate - rate) < 1);
    const double allowed = tolerance(format, rate);
    require(std::fabs(probed.duration - duration) <= allowed);
    require(track.codec == expectedCodec(format));
    require(!hasVideoTrack(url));
    return probed;
}

void OutputValidator::decode(const QString& url, const MediaSource& probed, OutputFormat format,
                             double duration, double rate, int channels,
                             const std::stop_token& stop,
                             const std::function<void(std::span<const float>)>& consume) {
    // The range is the probed length, while checkLength() compares the result with the expected
    // one.
    const auto stream = makeStream(url, probed, AudioRange::fromSeconds(0, probed.duration), rate,
                                   channels, 0, stop);
    qint64 frames = 0;
    while (const auto block = stream->next()) {
        checkBlock(*block);
        frames += qint64(block->size()) / channels;
        if (consume)
            consume(*block);
    }
    checkLength(frames, format, duration, rate);
}

void OutputValidator::checkBlock(std::span<const float> block) {
    require(std::all_of(block.begin(), block.end(), [](float s) { return std::isfinite(s); }));
}

void OutputValidator::checkLength(qint64 frames, OutputFormat format, double duration,
                                  double rate) {
    // An empty decode fails even when the expected duration lies within the tolerance of zero.
    require(frames > 0 && std::fabs(double(frames) / rate - duration) <= tolerance(format, rate));
}
