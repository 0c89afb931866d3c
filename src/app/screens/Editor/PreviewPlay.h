#pragma once

#include "AudioRange.h"
#include "MediaSource.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class AppModel;

// Starts or pauses `source` in the app's player from its preview. An Opus source is rendered into
// the cache first, which stays marked in use while it renders; the player loads only when it
// holds another file or track. `wanted` is asked after every wait: once it is false nothing more
// happens and no error is reported. Any other failure goes to `report` as its text.
QCoro::Task<> playPreview(AppModel* app, MediaSource source, qint64 track,
                          std::optional<AudioRange> range, std::function<bool()> wanted,
                          std::function<void(const QString&)> report);
