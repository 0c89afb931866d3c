/*
 * Works out in frames what a job will render, before any audio is read. make() resolves the recipe
 * for each source, has cut() check it and ranges() choose the stretches to keep, then adds up
 * lengths, joints and the disk space needed. A source or setting that cannot be rendered ends the
 * planning with an AudioError, so a finished plan needs no further range checks.
 */
#include "AssemblyPlan.h"

#include "AudioError.h"

#include <cmath>

namespace {

constexpr qint64 spaceMargin = 1'000'000;

[[noreturn]] void fail(AudioError::Code code) {
    throw AudioError(code);
}

// An index outside the track list gives 0 instead of failing here; ranges() is what reports it as
// noAudio.
double trackDuration(const MediaSource& source, qint64 trackIndex) {
    return trackIndex >= 0 && trackIndex < source.tracks.size() ? source.tracks[trackIndex].duration
                                                                : 0.0;
}

qint64 estimateBytes(const ConversionRecipe& recipe, qint64 totalFrames, double rate,
                     int channels) {
    // The bitrate is in kbit/s, so times 125 gives bytes per second, and 1.3 adds headroom. At 128
    // that is 20,800 bytes a second: 60 s asks for 1,248,000 bytes, while 10 s is raised to the
    // 1,000,000 minimum.
    if (isLossy(recipe.format)) {
        const double bytes =
            std::trunc(double(totalFrames) / rate * double(recipe.bitrate * 125) * 1.3);
        return std::max(qint64(bytes), spaceMargin);
    }
    return totalFrames * (channels * (recipe.bitDepth / 8)) + spaceMargin;
}

} // namespace

qint64 nearestFrames(double value) {
    return qint64(std::llround(value));
}

QList<AudioRange> AssemblyPlan::ranges(const MediaSource& source, const ConversionRecipe& clip) {
    if (clip.trackIndex < 0 || clip.trackIndex >= source.tracks.size())
        fail(AudioError::Code::noAudio);
    const double duration = source.tracks[clip.trackIndex].duration;
    if (!clip.range)
        return {AudioRange::fromSeconds(0, duration)};
    const AudioRange range = *clip.range;
    // The 0.00001 s of slack accepts an end that rounding has pushed just past the track.
    if (!(range.start >= 0 && range.start < range.end && range.endSeconds() <= duration + 0.00001))
        fail(AudioError::Code::invalidRange);
    if (!clip.removeSelection)
        return {range};
    // Removing 2 to 5 s from a 10 s track keeps 0 to 2 and 5 to 10; removing all of it leaves
    // nothing and is refused.
    QList<AudioRange> kept;
    if (range.start != 0)
        kept.append(AudioRange::fromSeconds(0, range.startSeconds()));
    if (range.endSeconds() < duration)
        kept.append(AudioRange::fromSeconds(range.endSeconds(), duration));
    if (kept.isEmpty())
        fail(AudioError::Code::invalidRange);
    return kept;
}

QList<AudioRange> AssemblyPlan::cut(const MediaSource& source, const ConversionRecipe& recipe) {
    const ConversionRecipe clip = recipe.resolved(source);
    clip.validated(trackDuration(source, clip.trackIndex));
    return ranges(source, clip);
}

AssemblyPlan AssemblyPlan::make(const QList<MediaSource>& sources, const ConversionRecipe& recipe,
                                double rate, int channels) {
    AssemblyPlan plan;
    for (const MediaSource& source : sources) {
        plan.stretches.append(cut(source, recipe));
        plan.clips.append(recipe.resolved(source));
    }
    for (const auto& stretches : plan.stretches) {
        // Each stretch is rounded by itself and then added, so the sum can differ slightly from
        // rounding the whole duration once.
        qint64 frames = 0;
        for (const AudioRange& stretch : stretches)
            frames += nearestFrames(stretch.duration() * rate);
        plan.lengths.push_back(frames);
    }
    plan.crossFrames = nearestFrames(rate * recipe.crossfadeSeconds);
    for (const qint64 length : plan.lengths) {
        // A source between two others is overlapped at both ends, hence twice the crossfade: 2 s
        // at 44,100 Hz needs 176,400 frames. A lone source has no joint and needs just one frame.
        if (length < 1 || (sources.size() > 1 && length < 2 * plan.crossFrames))
            fail(AudioError::Code::invalidRange);
    }
    // A gap beside a crossfade never gets here: each clip's check refuses it.
    plan.gapFrames = nearestFrames(rate * recipe.gapSeconds);
    for (const qint64 length : plan.lengths)
        plan.totalFrames += length;
    // One joint fewer than sources: three of 441,000 frames with a 44,100 frame crossfade give
    // 1,323,000 - 88,200 = 1,234,800.
    plan.totalFrames += (sources.size() - 1) * (plan.gapFrames - plan.crossFrames);
    plan.estimate = estimateBytes(recipe, plan.totalFrames, rate, channels);
    return plan;
}
