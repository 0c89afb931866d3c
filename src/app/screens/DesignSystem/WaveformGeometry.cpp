/*
 * Converts seconds to pixels and back from the fields the caller sets, keeping no results between
 * calls. Times without a selection fall back to the whole file, and the bars fill only the
 * analysed part of the width, with dashes over the rest.
 */
#include "WaveformGeometry.h"

#include <algorithm>
#include <cmath>

double WaveformGeometry::contentWidth(double offered, double zoom) {
    return zoom * std::max(offered, narrowest);
}

double WaveformGeometry::start() const {
    return hasSelection ? selectionStart : 0;
}

double WaveformGeometry::end() const {
    return hasSelection ? selectionEnd : duration;
}

double WaveformGeometry::safeDuration() const {
    // A duration that is not a number fails the comparison and gives the minimum too.
    return duration >= shortestDuration ? duration : shortestDuration;
}

double WaveformGeometry::shownWidth() const {
    // A progress out of range (or not a number) must not ask for more bars than the width holds.
    const double progress = analysisProgress > 0 ? std::min(analysisProgress, 1.0) : 0.0;
    return progress * width;
}

double WaveformGeometry::xOf(double seconds) const {
    return seconds * width / safeDuration();
}

QRectF WaveformGeometry::band() const {
    return {xOf(start()), 0, (end() - start()) * width / safeDuration(), height};
}

QList<WaveformGeometry::Bar> WaveformGeometry::bars() const {
    const qsizetype count = values.size();
    if (count == 0)
        return {};
    const double shown = shownWidth();
    // Never more bars than values, so each bar covers at least one; one bar shows even at no
    // progress.
    const qsizetype n =
        std::min<qsizetype>(count, std::max<qsizetype>(1, qsizetype(shown / barSpacing)));
    QList<Bar> result;
    result.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        // Ten values in three bars split into 0-2, 3-5 and 6-9, with no gap or overlap.
        const qsizetype lo = count * i / n;
        const qsizetype hi = std::min(count, std::max(lo + 1, count * (i + 1) / n));
        float peak = 0;
        for (qsizetype k = lo; k < hi; ++k)
            peak = std::max(peak, values[k]); // a value that is not a number leaves the peak
        // A peak of 0.5 gives (140 - 20) * 0.5 = 60 pixels, centred from y = 40; silence still
        // gets one pixel.
        const double b = std::max((height - 2 * barMargin) * double(peak), 1.0);
        result.append({QRectF(shown * double(i) / double(n), (height - b) / 2, barWidth, b),
                       barSelected(i, n)});
    }
    return result;
}

bool WaveformGeometry::barSelected(qsizetype i, qsizetype count) const {
    const double time = analysisProgress * duration * double(i) / double(count);
    return start() <= time && time <= end();
}

QList<double> WaveformGeometry::dashes() const {
    QList<double> result;
    if (!(analysisProgress < 1))
        return result;
    const double shown = shownWidth();
    // With 120 of 240 pixels shown, dashes stand at 120, 132 and on to 228.
    for (qsizetype k = 0; shown + dashSpacing * double(k) < width; ++k)
        result.append(shown + dashSpacing * double(k));
    return result;
}

double WaveformGeometry::playheadX() const {
    return playhead > 0 ? xOf(playhead) : -1;
}

double WaveformGeometry::handleCentre(bool startHandle) const {
    const double x = xOf(startHandle ? start() : end());
    // The clamp below would pass a NaN through.
    if (std::isnan(x))
        return std::min(handleReach, width - handleReach);
    return std::min(std::max(x, handleReach), width - handleReach);
}

double WaveformGeometry::seekTime(double x) const {
    const double seconds = x / width * duration;
    // A NaN, as from 0 / 0, becomes 0 here.
    return std::min(seconds > 0 ? seconds : 0.0, duration);
}
