#pragma once

#include "ConversionRecipe.h"
#include "MediaSource.h"

#include <QList>
#include <QString>

#include <optional>

// The summary's figures, those of the first output a conversion of the selection makes.
namespace SummaryRules {

// The recipe the first output is encoded with: the recipe itself for a merge, else the recipe
// resolved for the first selected source.
ConversionRecipe outputRecipe(const QList<MediaSource>& selected, const ConversionRecipe& recipe,
                              bool merge);

// Seconds the first output lasts: what each of its sources keeps of its track (the range, what
// lies around a cut-out range, or the whole track), joined by the gaps less the crossfades when
// merged. A source whose settings keep nothing of it counts nothing. Split parts, extra ranges,
// tracks and formats do not enter.
double outputLength(const QList<MediaSource>& selected, const ConversionRecipe& recipe, bool merge);

// Bytes at the nominal bit rate, truncated, and never more than the size target, which the
// conversion does not exceed; nothing when the figure is no finite number or does not fit a byte
// count.
std::optional<qint64> sizeEstimate(double seconds, qint64 bitrate, std::optional<qint64> maxBytes);

// The note's key: copied or encoded.
QString noteKey(bool fastExtract);

} // namespace SummaryRules
