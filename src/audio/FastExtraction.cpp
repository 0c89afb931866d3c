#include "FastExtraction.h"

#include "AudioError.h"
#include "CancellationError.h"
#include "FFmpegError.h"
#include "FFmpegInput.h"
#include "FourCharacterCode.h"
#include "M4ARemuxer.h"

namespace {

void require(bool condition, AudioError::Code code) {
    if (!condition)
        throw AudioError(code);
}

// The output's own settings come from the recipe of the attempt; what is read from the source
// (its track, range, gain and fades) from the recipe as adjusted for that source, as for a render.
void checkNothingChangesTheSamples(const MediaSource& source, const ConversionRecipe& recipe,
                                   const ConversionRecipe& clip) {
    constexpr auto invalid = AudioError::Code::invalidSettings;
    require(recipe.format == OutputFormat::m4a, invalid);
    require(recipe.sampleRate == 0 && recipe.channels == 0, invalid);
    require(!recipe.peakNormalize && !recipe.targetLUFS && !recipe.maxBytes, invalid);
    for (const ConversionRecipe* settings : {&recipe, &clip}) {
        require(!settings->range, invalid);
        require(settings->gainDB == 0 && settings->fadeIn == 0 && settings->fadeOut == 0, invalid);
    }
    require(!source.isOpus, invalid);
}

// The audio object type of an MPEG-4 AudioSpecificConfig.
int audioObjectType(const AVCodecParameters& parameters) {
    if (parameters.extradata_size < 2)
        return 0;
    const uint8_t* config = parameters.extradata;
    const int type = config[0] >> 3;
    return type == 31 ? 32 + (((config[0] & 0x07) << 3) | (config[1] >> 5)) : type;
}

// Only AAC-LC, the one AAC the outputs use: HE-AAC ("aach", "aacp") signals a core rate half the
// rate it decodes to. FFmpeg names HE-AAC only once it has met SBR data, so the object type of the
// decoder configuration is checked as well. A raw ADTS stream has no such configuration: its
// frame headers carry the profile, which FFmpeg reports.
bool isAacLowComplexity(const AVCodecParameters& parameters) {
    constexpr int lowComplexity = 2;
    if (fourCharacterCode(parameters) != QLatin1String("aac "))
        return false;
    if (parameters.extradata_size == 0)
        return parameters.profile == FF_PROFILE_AAC_LOW;
    return audioObjectType(parameters) == lowComplexity;
}

} // namespace

double FastExtraction::passthrough(const MediaSource& source, const ConversionRecipe& recipe,
                                   const Workspace& workspace, const QString& destination,
                                   const std::stop_token& cancel) {
    const ConversionRecipe clip = recipe.resolved(source);
    checkNothingChangesTheSamples(source, recipe, clip);

    const FFmpegInput input(workspace.sourceURL(source));
    const std::vector<AVStream*>& audioStreams = input.audioStreams();
    require(clip.trackIndex >= 0 && clip.trackIndex < qint64(audioStreams.size()),
            AudioError::Code::noAudio);
    const AVStream& track = *audioStreams[std::size_t(clip.trackIndex)];
    require(isAacLowComplexity(*track.codecpar), AudioError::Code::unsupported);

    // The track's first presented sample goes to time zero; priming before it keeps its
    // negative timestamps and so its place in the edit list.
    const int64_t start = track.start_time == AV_NOPTS_VALUE ? 0 : track.start_time;
    std::optional<int64_t> end;
    try {
        end = M4ARemuxer(destination).copy(*input.context(), track.index, start);
    } catch (const FFmpegError&) {
        // An unfinished copy is an encode failure, unless cancelled.
    }
    throwIfCancelled(cancel);
    require(end.has_value(), AudioError::Code::encode);
    return double(*end) * av_q2d(track.time_base);
}
