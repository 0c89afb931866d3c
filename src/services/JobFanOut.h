#pragma once

#include "ConversionJob.h"
#include "ConversionRecipe.h"
#include "MediaSource.h"
#include "ReferenceDate.h"

#include <QList>

// Turns one convert request into its jobs, one per output file: one group per source (or one
// merged group), then per track, range or split part, and format, in that nesting. Each job's
// recipe has its track, range, format and output name settled, so nothing downstream expands it.
namespace JobFanOut {

// The most split parts of one track, and the most jobs of one request.
inline constexpr qint64 maximumOutputs = 1000;

// The new jobs, all "queued" and created at `createdAt`. Checks everything before it returns
// anything, each job as the pipeline will for every one of its sources: throws AudioError
// missingSource (no sources), invalidSettings (a merge that asks for extra tracks, a split or
// extra ranges; or a setting a job's recipe, or its resolved recipe for any of its sources,
// refuses), noAudio (a track a source of a group lacks), invalidRange, or tooManyOutputs. A
// refused setting's message names it.
QList<ConversionJob> jobs(const QList<MediaSource>& sources, const ConversionRecipe& recipe,
                          bool merge, double createdAt = ReferenceDate::now());

} // namespace JobFanOut
