#pragma once

#include "ConversionRecipe.h"
#include "MediaSource.h"
#include "SourceAdjustment.h"

#include <QList>

#include <optional>

// The per-source sheet's rules.
namespace AdjustmentRules {

// Seconds of the track, or of the source when the index names none of its tracks.
double duration(const MediaSource& source, qint64 trackIndex);

bool validTrack(const MediaSource& source, qint64 trackIndex);
// The track to show and convert: the index, or 0 when it names none of the source's tracks.
qint64 seededTrack(const MediaSource& source, qint64 trackIndex);

// The sheet's first settings: the recipe resolved for the source; a track index that names none
// of the source's tracks becomes 0.
SourceAdjustment seed(const ConversionRecipe& recipe, const MediaSource& source);

// The trim switched on (the whole track) or off.
SourceAdjustment trimToggled(SourceAdjustment edit, double duration, bool on);

// A typed start or end, clamped as the editor's typed times; nothing for NaN, the infinities or
// a missing range.
std::optional<SourceAdjustment> typedStart(SourceAdjustment edit, double seconds);
std::optional<SourceAdjustment> typedEnd(SourceAdjustment edit, double seconds, double duration);

// The recipes a save assigns: a missing map first, then the adjustment under the source's id.
// Throws AudioError noAudio for a track the source lacks, and the resolved recipe's check.
QList<ConversionRecipe> saved(const ConversionRecipe& recipe, const MediaSource& source,
                              const SourceAdjustment& edit);

// The recipe after a reset: the source's entry gone from the map, which stays when emptied.
ConversionRecipe reset(ConversionRecipe recipe, const MediaSource& source);

} // namespace AdjustmentRules
