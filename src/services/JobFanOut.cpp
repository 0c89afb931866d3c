#include "JobFanOut.h"

#include "AssemblyPlan.h"
#include "AudioError.h"
#include "FileNames.h"
#include "Localization.h"
#include "OutputNaming.h"

#include <algorithm>
#include <cmath>

namespace JobFanOut {

namespace {

using Range = std::optional<AudioRange>;

[[noreturn]] void fail(AudioError::Code code) {
    throw AudioError(code);
}

// Consecutive parts of `seconds` each, the last ending at the track's end. Counted in whole
// microseconds, so that a part which would round to nothing is never made.
QList<Range> splitParts(double duration, double seconds) {
    if (!(duration > 0))
        return {};
    // Judged on the figures as stored, before any of them becomes microseconds: a draft may hold
    // any duration, and no part of one past a range's bounds could be converted.
    if (!(duration / seconds <= 2 * maximumOutputs))
        fail(AudioError::Code::tooManyOutputs);
    if (duration > AudioRange::longestSeconds)
        fail(AudioError::Code::invalidRange);
    const qint64 total = std::llround(duration * 1e6);
    const qint64 step = std::llround(std::min(seconds, AudioRange::longestSeconds) * 1e6);
    const qint64 count = total / step + (total % step != 0 ? 1 : 0);
    if (count > maximumOutputs)
        fail(AudioError::Code::tooManyOutputs);
    QList<Range> parts;
    parts.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        parts.append(AudioRange{i * step, std::min(total, (i + 1) * step)});
    return parts;
}

// Merged sources are joined before they are cut, so per-source tracks and parts cannot be
// honoured.
[[noreturn]] void refuseWithMerge(const char* labelKey) {
    throw AudioError(AudioError::Code::invalidSettings, QStringLiteral("error.settings.together"),
                     {L(QStringLiteral("merge.mode")), L(QString::fromLatin1(labelKey))});
}

// Each source's share of one job as the pipeline will cut it, so that settings which could never
// convert are refused before anything is queued: a per-source setting, a range past a later
// merged source's track, a format the size target cannot serve.
void checkClips(const QList<MediaSource>& group, const ConversionRecipe& job) {
    for (qsizetype i = 0; i < group.size(); ++i) {
        try {
            AssemblyPlan::cut(group[i], job);
        } catch (const AudioError& error) {
            if (i == 0 || error.code() != AudioError::Code::invalidRange)
                throw;
            throw AudioError(AudioError::Code::invalidRange, QStringLiteral("error.range.merged"));
        }
    }
}

QList<Range> rangeList(const ConversionRecipe& track, double duration) {
    if (track.splitSeconds)
        return splitParts(duration, *track.splitSeconds);
    if (track.extraRanges.isEmpty())
        return {track.range};
    QList<Range> ranges;
    if (track.range)
        ranges.append(track.range);
    for (const AudioRange& range : track.extraRanges)
        ranges.append(range);
    return ranges;
}

// The main entry first, then every extra that differs from it; repeats among the extras stay.
template <typename T> QList<T> mainThenExtras(const T& main, const QList<T>& extras) {
    QList<T> list{main};
    for (const T& extra : extras)
        if (!(extra == main))
            list.append(extra);
    return list;
}

struct Position {
    qint64 group = 1;
    qint64 part = 1;
    qint64 track = 0;
    qsizetype rangeCount = 1;
    qsizetype trackCount = 1;
};

QString outputName(const ConversionRecipe& track, const MediaSource& first, OutputFormat format,
                   const Position& at) {
    const QString stem = nameWithoutExtension(first.originalName);
    const auto orStem = [&](const QString& name) { return name.isEmpty() ? stem : name; };
    QString name = track.name;
    if (at.rangeCount >= 2)
        name = orStem(track.name) + u'-' + QString::number(at.part);
    if (track.nameTemplate && !track.nameTemplate->isEmpty())
        name = OutputNaming::render(*track.nameTemplate, first, format, at.group, at.part);
    if (at.trackCount >= 2)
        name = orStem(name) + QStringLiteral("-track-") + QString::number(at.track + 1);
    return name;
}

} // namespace

QList<ConversionJob> jobs(const QList<MediaSource>& sources, const ConversionRecipe& recipe,
                          bool merge, double createdAt) {
    if (sources.isEmpty())
        fail(AudioError::Code::missingSource);
    if (merge && recipe.extraTracks && !recipe.extraTracks->isEmpty())
        refuseWithMerge("export.track");
    if (merge && recipe.splitSeconds)
        refuseWithMerge("split.equal");
    if (merge && !recipe.extraRanges.isEmpty())
        refuseWithMerge("range.add");

    QList<QList<MediaSource>> groups;
    if (merge)
        groups.append(sources);
    else
        for (const MediaSource& source : sources)
            groups.append({source});

    QList<ConversionJob> built;
    // Counted apart from `built`: past the limit the request is refused, but the later groups
    // are still checked first, so that the same request always fails the same way.
    qint64 count = 0;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const QList<MediaSource>& group = groups[g];
        const MediaSource& first = group.first();
        const ConversionRecipe groupRecipe = merge ? recipe : recipe.resolved(first);
        const QList<qint64> tracks = mainThenExtras(
            groupRecipe.trackIndex, groupRecipe.extraTracks.value_or(QList<qint64>{}));

        for (const qint64 t : tracks) {
            if (t < 0 || t >= first.tracks.size())
                fail(AudioError::Code::noAudio);
            const double duration = first.tracks[t].duration;
            ConversionRecipe track = groupRecipe;
            track.trackIndex = t;
            track.extraTracks.reset();
            track.validated(duration);

            const QList<Range> ranges = rangeList(track, duration);
            const QList<OutputFormat> formats = mainThenExtras(track.format, track.extraFormats);
            count += qint64(ranges.size()) * qint64(formats.size());
            if (count > maximumOutputs)
                continue;

            for (qsizetype r = 0; r < ranges.size(); ++r) {
                const Position at{g + 1, r + 1, t, ranges.size(), tracks.size()};
                for (const OutputFormat format : formats) {
                    ConversionJob job;
                    job.sources = group;
                    job.recipe = track;
                    job.recipe.format = format;
                    job.recipe.range = ranges[r];
                    job.recipe.name = outputName(track, first, format, at);
                    job.createdAt = createdAt;
                    checkClips(group, job.recipe);
                    built.append(std::move(job));
                }
            }
        }
    }
    if (count > maximumOutputs)
        fail(AudioError::Code::tooManyOutputs);
    return built;
}

} // namespace JobFanOut
