#include "SummaryRules.h"

#include "AssemblyPlan.h"
#include "AudioError.h"

#include <algorithm>
#include <cmath>

namespace SummaryRules {

ConversionRecipe outputRecipe(const QList<MediaSource>& selected, const ConversionRecipe& recipe,
                              bool merge) {
    if (merge || selected.isEmpty())
        return recipe;
    return recipe.resolved(selected.first());
}

double outputLength(const QList<MediaSource>& selected, const ConversionRecipe& recipe,
                    bool merge) {
    const QList<MediaSource> sources = merge ? selected : selected.mid(0, 1);
    double seconds = 0;
    for (const MediaSource& source : sources) {
        try {
            const ConversionRecipe clip = recipe.resolved(source);
            for (const AudioRange& stretch : AssemblyPlan::ranges(source, clip))
                seconds += stretch.duration();
        } catch (const AudioError&) {
            // A track it lacks or a range that does not fit it: the conversion refuses it, and the
            // summary shows what the rest make.
        }
    }
    if (sources.size() >= 2)
        seconds += double(sources.size() - 1) * (recipe.gapSeconds - recipe.crossfadeSeconds);
    return std::max(seconds, 0.0);
}

std::optional<qint64> sizeEstimate(double seconds, qint64 bitrate, std::optional<qint64> maxBytes) {
    const double bytes = std::trunc(seconds * double(bitrate) * 125);
    // 2^63 is the first double past every byte count.
    if (!std::isfinite(bytes) || bytes < 0 || bytes >= 9223372036854775808.0)
        return maxBytes;
    return maxBytes ? std::min(qint64(bytes), *maxBytes) : qint64(bytes);
}

QString noteKey(bool fastExtract) {
    return fastExtract ? QStringLiteral("passthrough.note") : QStringLiteral("encode.note");
}

} // namespace SummaryRules
