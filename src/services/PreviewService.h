#pragma once

#include "ConversionJob.h"
#include "ConversionRecipe.h"
#include "DetachedExecutor.h"
#include "MediaSource.h"
#include "Workspace.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <stop_token>

// The audio the editing screens play before anything is converted: a playable file for one
// source, and the sound of one join of a merge. Made for one call and dropped, also while the
// call runs: the work runs on the shared pool over copies, is awaited by its caller, and is
// cancelled by the service's end.
class PreviewService {
public:
    // Seconds of each side that a join's preview plays at most.
    static constexpr double window = 8.0;

    explicit PreviewService(Workspace workspace) : m_workspace(std::move(workspace)) {}

    // The source's imported copy; for Ogg Opus, a 32-bit float CAF at 48 kHz decoded once and
    // kept in "Waveforms" as "preview-<ID>.caf". Throws AudioError diskFull (nothing written),
    // the stream's or the file system's errors, and CancellationError once the service ends.
    QCoro::Task<QString> previewURL(MediaSource source);

    // Renders the join after sources[boundary] through a conversion pipeline of its own, over a
    // throw-away workspace "merge-<UUID>" in "Temporary" that reads the app's sources in place
    // and is left there; returns the 16-bit WAV in that workspace's "Library". Runs beside the
    // queue's conversions. Throws AudioError invalidSettings when no source follows the
    // boundary, noAudio or invalidRange for a side as boundaryJob does, and the pipeline's
    // errors (CancellationError once `stop` is requested or the service ends).
    QCoro::Task<QString> mergeBoundary(QList<MediaSource> sources, ConversionRecipe recipe,
                                       qint64 boundary, std::stop_token stop = {});

    // The job that plays the last (at most) 8 s that `before` keeps of its track, then the
    // first (at most) 8 s that `after` keeps, with the recipe's gap or crossfade, each side's
    // gain and track and only the fades that meet at the join, as a plain 16-bit WAV. Throws
    // AudioError noAudio for a side's track that its source lacks, invalidRange for a side
    // whose removed selection leaves nothing.
    static ConversionJob boundaryJob(const MediaSource& before, const MediaSource& after,
                                     const ConversionRecipe& recipe);

private:
    Workspace m_workspace;
    DetachedExecutor m_executor;
};
