/*
 * Picks the decoder for a probed track and adds conversion only where the wanted format differs.
 * The decoder gets the track's own rate and channels because it rejects others, and the resampler
 * then owns it and pulls from it.
 */
#include "PCMStream.h"

#include "AudioError.h"
#include "NativePCMStream.h"
#include "OpusPCMStream.h"
#include "ResampledPCMStream.h"

std::unique_ptr<PCMStream> makeStream(const QString& url, const MediaSource& source,
                                      const AudioRange& range, double rate, int channels,
                                      qint64 track, std::stop_token stop) {
    if (track < 0 || track >= source.tracks.size())
        throw AudioError(AudioError::Code::noAudio);
    const AudioTrackInfo& info = source.tracks[track];
    std::unique_ptr<PCMStream> stream;
    if (source.isOpus)
        stream = std::make_unique<OpusPCMStream>(url, range, 48000, int(info.channels), stop);
    else
        stream = std::make_unique<NativePCMStream>(url, track, range, info.sampleRate,
                                                   int(info.channels), stop);
    // The stop token is copied above and moved here, so both streams see a cancellation.
    if (info.sampleRate != rate || info.channels != channels)
        stream = std::make_unique<ResampledPCMStream>(std::move(stream), rate, channels,
                                                      range.duration(), std::move(stop));
    return stream;
}
