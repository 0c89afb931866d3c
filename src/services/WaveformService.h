#pragma once

#include "DetachedExecutor.h"
#include "MediaSource.h"
#include "Workspace.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <stop_token>

// Draws a track as a row of 8,192 peaks, one per equal slice of its duration, computed in one
// decoding pass and kept in "Waveforms" so that the next request for the same id and track
// decodes nothing. Made for one call and dropped, also while the call runs: the work runs on the
// shared pool, is awaited by its caller, and is cancelled by the service's end.
class WaveformService {
public:
    // Receives the leading peaks that are final and the fraction of the row they make up.
    using UpdateCallback = std::function<void(const QList<float>& leading, double fraction)>;

    explicit WaveformService(Workspace workspace) : m_workspace(std::move(workspace)) {}

    // The cache file of an id and track: "wave-v2-<ID>-<track>.json".
    static QString cacheName(const QUuid& id, qint64 track);
    // What every cache name of the id begins with.
    static QString cachePrefix(const QUuid& id);

    // The stored row of the source's id and track, as stored, when the cache holds one;
    // otherwise decodes the track from `url`, or from the source's imported copy, and stores the
    // new row. `onUpdate` runs on the calling thread, which must run an event loop, while the
    // decoding waits for it; it is never called once the service has ended. Throws AudioError
    // noAudio for a track the source lacks, the stream's errors, CancellationError once `stop`
    // is requested or the service ends, and JsonError or PlatformError when the row cannot be
    // stored; a failed or cancelled call stores nothing.
    QCoro::Task<QList<float>> waveform(MediaSource source, qint64 track,
                                       std::optional<QString> url = std::nullopt,
                                       UpdateCallback onUpdate = {}, std::stop_token stop = {});

private:
    Workspace m_workspace;
    DetachedExecutor m_executor;
};
