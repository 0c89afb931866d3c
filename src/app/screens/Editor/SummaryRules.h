#pragma once

#include "ConversionRecipe.h"

#include <QString>

#include <optional>

// The summary's figures.
namespace SummaryRules {

// Seconds the output lasts: the trim range's own length when there is one (also when it is cut
// out), else the editor's duration.
double outputLength(const ConversionRecipe& recipe, double duration);

// Bytes at the nominal bit rate, truncated; nothing when the figure is no finite number or does
// not fit a byte count.
std::optional<qint64> sizeEstimate(double seconds, qint64 bitrate);

// The note's key: copied or encoded.
QString noteKey(bool fastExtract);

} // namespace SummaryRules
