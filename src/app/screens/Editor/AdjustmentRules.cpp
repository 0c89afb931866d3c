/*
 * Works out one source's own settings within a recipe, as functions that take values and return
 * new ones and keep no state. An edit begins with seed, passes through the trim functions and ends
 * in saved, which checks it and returns the recipes to write.
 */
#include "AdjustmentRules.h"

#include "AudioError.h"
#include "EditorRules.h"
#include "RecipeWrites.h"
#include "UuidText.h"

namespace AdjustmentRules {

bool validTrack(const MediaSource& source, qint64 trackIndex) {
    return trackIndex >= 0 && trackIndex < source.tracks.size();
}

qint64 seededTrack(const MediaSource& source, qint64 trackIndex) {
    return validTrack(source, trackIndex) ? trackIndex : 0;
}

double duration(const MediaSource& source, qint64 trackIndex) {
    return validTrack(source, trackIndex) ? source.tracks[trackIndex].duration : source.duration;
}

SourceAdjustment seed(const ConversionRecipe& recipe, const MediaSource& source) {
    SourceAdjustment edit = SourceAdjustment::fromRecipe(recipe.resolved(source));
    // Corrected after resolving: an index of 3 on a source with two tracks becomes 0.
    edit.trackIndex = seededTrack(source, edit.trackIndex);
    return edit;
}

SourceAdjustment trimToggled(SourceAdjustment edit, double duration, bool on) {
    edit.range = on ? std::optional(AudioRange::fromSeconds(0, duration)) : std::nullopt;
    return edit;
}

std::optional<SourceAdjustment> typedStart(SourceAdjustment edit, double seconds) {
    // No range means the trim is off, so there is no start to move.
    if (!edit.range)
        return std::nullopt;
    const std::optional<AudioRange> range = EditorRules::typedStart(seconds, *edit.range);
    if (!range)
        return std::nullopt;
    edit.range = range;
    return edit;
}

std::optional<SourceAdjustment> typedEnd(SourceAdjustment edit, double seconds, double duration) {
    if (!edit.range)
        return std::nullopt;
    const std::optional<AudioRange> range = EditorRules::typedEnd(seconds, *edit.range, duration);
    if (!range)
        return std::nullopt;
    edit.range = range;
    return edit;
}

QList<ConversionRecipe> saved(const ConversionRecipe& recipe, const MediaSource& source,
                              const SourceAdjustment& edit) {
    if (!validTrack(source, edit.trackIndex))
        throw AudioError(AudioError::Code::noAudio);
    const QString key = uuidText(source.id);
    // This copy serves the check alone. Its map holds just this edit, and a failed check throws
    // before a result is built from the untouched recipe.
    ConversionRecipe candidate = recipe;
    candidate.sourceAdjustments = QMap<QString, SourceAdjustment>{{key, edit}};
    candidate.resolved(source).validated(duration(source, edit.trackIndex));
    return storedInMap(recipe, &ConversionRecipe::sourceAdjustments, key, edit);
}

ConversionRecipe reset(ConversionRecipe recipe, const MediaSource& source) {
    // Without a map there is nothing to reset, and removing a key the map lacks changes nothing.
    if (recipe.sourceAdjustments)
        recipe.sourceAdjustments->remove(uuidText(source.id));
    return recipe;
}

} // namespace AdjustmentRules
