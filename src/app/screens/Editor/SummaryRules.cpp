#include "SummaryRules.h"

#include <cmath>

namespace SummaryRules {

double outputLength(const ConversionRecipe& recipe, double duration) {
    if (recipe.range)
        return double(recipe.range->end - recipe.range->start) / 1e6;
    return duration;
}

std::optional<qint64> sizeEstimate(double seconds, qint64 bitrate) {
    const double bytes = std::trunc(seconds * double(bitrate) * 125);
    // 2^63 is the first double past every byte count.
    if (!std::isfinite(bytes) || bytes < 0 || bytes >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(bytes);
}

QString noteKey(bool fastExtract) {
    return fastExtract ? QStringLiteral("passthrough.note") : QStringLiteral("encode.note");
}

} // namespace SummaryRules
