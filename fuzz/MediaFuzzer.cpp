// Any bytes as a media file under a chosen extension: the probe, a short decode of its first track
// with and without resampling, its embedded picture and the metadata of an output made from it.
#include "AudioError.h"
#include "ConversionRecipe.h"
#include "EmbeddedArtwork.h"
#include "FuzzSupport.h"
#include "MediaProbe.h"
#include "MetadataService.h"
#include "PCMStream.h"
#include "PlatformError.h"
#include "Workspace.h"

#include <QFile>

#include <algorithm>
#include <array>

namespace {

// The position is part of the input format: the first byte modulo 16 picks the entry. SeedWriter
// relies on it, for example with 11 for aac, so moving an entry changes what the stored inputs
// mean.
constexpr std::array extensions{"mp3", "m4a",  "wav", "aiff", "opus", "ogg", "flac", "mp4",
                                "mkv", "webm", "caf", "aac",  "mov",  "oga", "wma",  "bin"};
constexpr double longestDecodeSeconds = 1;
// Checked between chunks, so the last chunk may carry the count past this number.
constexpr qint64 mostFrames = 4096;

void decodeBriefly(const QString& path, const MediaSource& source, double rate, int channels) {
    const double end = std::min(source.tracks.first().duration, longestDecodeSeconds);
    // Written as a negation so that a NaN duration also returns: std::min hands the NaN on, and
    // NaN > 0 is false.
    if (!(end > 0))
        return;
    std::stop_source stop;
    const auto stream = makeStream(path, source, AudioRange::fromSeconds(0, end), rate, channels, 0,
                                   stop.get_token());
    qint64 frames = 0;
    while (frames < mostFrames) {
        const std::optional<std::vector<float>> chunk = stream->next();
        if (!chunk)
            break;
        // Samples are interleaved, so with 2 channels a chunk of 1,024 floats is 512 frames. An
        // empty chunk would add no frames, and the loop could then run forever.
        FuzzSupport::require(!chunk->empty() &&
                                 chunk->size() % std::size_t(stream->channels()) == 0,
                             "a chunk holds whole frames");
        frames += qint64(chunk->size()) / stream->channels();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    FuzzSupport::reset(FuzzSupport::scratch());
    const Workspace workspace(FuzzSupport::scratch());
    workspace.prepare();
    const QString name =
        QStringLiteral("input.") + QLatin1String(extensions[data[0] % extensions.size()]);
    const QString path = workspace.sources() + QLatin1Char('/') + name;
    QFile file(path);
    FuzzSupport::require(file.open(QIODevice::WriteOnly), "the input is written");
    file.write(reinterpret_cast<const char*>(data) + 1, qint64(size - 1));
    file.close();

    try {
        const MediaSource source = MediaProbe().inspect(path, name, name);
        // decodeBriefly and the line below call first() on the track list, which must not be
        // empty.
        FuzzSupport::require(!source.tracks.isEmpty(), "a probed source has a track");
        const AudioTrackInfo& track = source.tracks.first();
        decodeBriefly(path, source, track.sampleRate, int(track.channels));
        // The first decode keeps the track's own rate and channel count; this one asks for 44,100
        // Hz stereo, which makes other sources go through conversion.
        decodeBriefly(path, source, 44'100, 2);
        ConversionRecipe recipe;
        MetadataService(workspace).resolveNow(source, recipe);
        // Resolved again for m4a, since the first call covers just the recipe's default format.
        // The results are dropped: what counts is that both calls return or throw a known error.
        recipe.format = OutputFormat::m4a;
        MetadataService(workspace).resolveNow(source, recipe);
    } catch (const AudioError&) {
    } catch (const PlatformError&) {
    }
    // A try of its own, so the picture is looked for even when the probe or the decode has refused
    // the file.
    try {
        EmbeddedArtwork::firstPicture(path);
    } catch (const PlatformError&) {
    }
    return 0;
}
