#pragma once

#include "MediaSource.h"

#include <optional>

// Decides whether a file is an input the engine can convert and describes it. It holds nothing:
// make one for each call. Ogg files are read with opusfile, everything else with FFmpeg. The
// call blocks while it reads; callers run it away from the main thread.
class MediaProbe {
public:
    // url is the local path of the file. name and relativePath become originalName and
    // relativePath; absent, each is the path's last component. Throws AudioError, or a
    // PlatformError with the file system's or FFmpeg's own message.
    MediaSource inspect(const QString& url, const std::optional<QString>& name,
                        const std::optional<QString>& relativePath) const;
};
