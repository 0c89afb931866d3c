/*
 * Fills a MediaSource in memory without touching a file; durations {2.0, 3.5} become track 0 of
 * 2.0 and track 1 of 3.5.
 */
#include "SourceWithTracks.h"

MediaSource sourceWithTracks(const QString& name, const QList<double>& trackDurations,
                             double duration) {
    MediaSource source;
    source.originalName = name;
    source.duration = duration;
    for (qsizetype i = 0; i < trackDurations.size(); ++i) {
        AudioTrackInfo track;
        track.id = i;
        track.duration = trackDurations[i];
        source.tracks.append(track);
    }
    return source;
}
