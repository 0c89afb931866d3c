#pragma once

#include "ConversionRecipe.h"
#include "MediaSource.h"
#include "ResolvedMetadata.h"
#include "SerialExecutor.h"
#include "Workspace.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

// Decides the tags and cover of an output and imports the cover pictures the user picks.
// Made for one call and dropped; each call runs on the service's own serial executor and is
// awaited by its caller.
class MetadataService {
public:
    // Imported covers are written to the workspace's source folder; sources and cover files are
    // found there.
    explicit MetadataService(Workspace workspace) : m_workspace(std::move(workspace)) {}

    // Turns a picked picture into "cover-<UUID>.jpg" in the source folder (upright, at most 512
    // pixels a side, at most 131,072 bytes) and returns that name. Throws AudioError metadata for
    // a picture it cannot use, PlatformError when its size cannot be read or the write fails.
    QCoro::Task<QString> importCover(QUrl url);

    // The tags and cover of an output whose tags come from `source`, for the job's recipe as
    // stored (not resolved for the source). Throws AudioError metadata for a tag over 4,096
    // UTF-8 bytes or an unusable cover file name or size, PlatformError (FFmpegError for the
    // source) when a file cannot be read.
    QCoro::Task<ResolvedMetadata> resolve(MediaSource source, ConversionRecipe recipe);

    // The same work on the calling thread, for callers already running on an executor.
    QString importCoverNow(const QUrl& url) const;
    ResolvedMetadata resolveNow(const MediaSource& source, const ConversionRecipe& recipe) const;

private:
    std::optional<QByteArray> cover(const MediaSource& source,
                                    const ConversionRecipe& recipe) const;

    Workspace m_workspace;
    SerialExecutor m_executor;
};
