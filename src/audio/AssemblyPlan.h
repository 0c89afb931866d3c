#pragma once

#include "ConversionRecipe.h"
#include "MediaSource.h"

#include <vector>

// Everything a rendering pass settles before it opens any stream: each source's resolved
// recipe ("clip") and stretches, the expected lengths and the free space to demand.
struct AssemblyPlan {
    QList<ConversionRecipe> clips;
    QList<QList<AudioRange>> stretches;
    std::vector<qint64> lengths; // expected frames per source
    qint64 crossFrames = 0;
    qint64 gapFrames = 0;
    qint64 totalFrames = 0;
    qint64 estimate = 0; // bytes of free space to demand

    // Throws the AudioError of the first source or setting that cannot be rendered.
    static AssemblyPlan make(const QList<MediaSource>& sources, const ConversionRecipe& recipe,
                             double rate, int channels);

    // The stretches of the clip's track to render, in time order, never empty.
    static QList<AudioRange> ranges(const MediaSource& source, const ConversionRecipe& clip);

    // The stretches a source gives under the job's recipe: its clip (the recipe resolved for
    // it) checked against the track it reads, then cut. Throws the clip's AudioError.
    static QList<AudioRange> cut(const MediaSource& source, const ConversionRecipe& recipe);
};

// The nearest integer, halves away from zero.
qint64 nearestFrames(double value);
