#pragma once

#include "MediaSource.h"

#include <QList>
#include <QString>

// A source that exists only as a description: the name, one audio track per duration (ids from
// 0) and the whole file's duration.
MediaSource sourceWithTracks(const QString& name, const QList<double>& trackDurations,
                             double duration = 0);
