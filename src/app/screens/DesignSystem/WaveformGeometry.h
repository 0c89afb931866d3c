#pragma once

#include <QList>
#include <QRectF>

// Where everything of the waveform lies on content of a given width: the caller's figures in,
// positions in pixels out. Positions divide by at least a millisecond, so a file of no length
// still draws.
struct WaveformGeometry {
    static constexpr double height = 140;
    static constexpr double narrowest = 240;
    // A handle's half width: it never comes closer than this to either edge.
    static constexpr double handleReach = 22;
    static constexpr double barWidth = 2;
    static constexpr double barSpacing = 3;
    static constexpr double barMargin = 10;
    static constexpr double dashSpacing = 12;
    // The least duration positions divide by, in seconds.
    static constexpr double shortestDuration = 0.001;

    struct Bar {
        QRectF rect;
        bool selected = false;
    };

    QList<float> values;
    double width = narrowest;
    double duration = 0;
    bool hasSelection = false;
    double selectionStart = 0;
    double selectionEnd = 0;
    double playhead = 0;
    double analysisProgress = 1;

    static double contentWidth(double offered, double zoom);

    // The selected range in seconds: the whole file when nothing is selected.
    double start() const;
    double end() const;
    double safeDuration() const;
    double shownWidth() const;
    double xOf(double seconds) const;

    QRectF band() const;
    QList<Bar> bars() const;
    // Whether bar `i` of `count` stands for a time inside the selected range.
    bool barSelected(qsizetype i, qsizetype count) const;
    // The x of each dashed line over the part not yet analysed.
    QList<double> dashes() const;
    // Negative when no playhead shows.
    double playheadX() const;
    double handleCentre(bool startHandle) const;
    double seekTime(double x) const;
};
