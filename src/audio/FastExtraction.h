#pragma once

#include "ConversionRecipe.h"
#include "MediaSource.h"
#include "Workspace.h"

#include <QString>

#include <stop_token>

// Fast extraction: a source's AAC track copied into a new M4A file without decoding.
class FastExtraction {
public:
    // Copies the source's audio track (the recipe's track index, after the source's own
    // adjustment) from its file in the workspace into the M4A file `destination`, starting at
    // time zero. Returns the copied track's duration in seconds.
    // Throws AudioError invalidSettings when the recipe asks for anything that changes the
    // samples, noAudio for a track index outside the file's audio tracks, unsupported for a track
    // that is not AAC-LC and encode when the copy fails; FFmpegError when the source cannot be
    // read; CancellationError when cancelled by the end of the copy. After an error the
    // destination may hold a partial file.
    static double passthrough(const MediaSource& source, const ConversionRecipe& recipe,
                              const Workspace& workspace, const QString& destination,
                              const std::stop_token& cancel);
};
