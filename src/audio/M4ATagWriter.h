#pragma once

#include "ResolvedMetadata.h"

#include <QString>

#include <stop_token>

// Writes the music tags and cover of an output into its M4A file.
class M4ATagWriter {
public:
    // Copies the file's audio into the companion file "<name>.tags.m4a" beside it with the
    // iTunes items title, artist, album, date, genre, track number and cover (each only when
    // present), then replaces the file with the companion. The companion never outlives the
    // call. Throws AudioError metadata for a track text that is not a 16-bit number, a cover that
    // is neither JPEG nor PNG, or a copy that fails; PlatformError when the replace fails;
    // CancellationError when cancelled by the end of the copy. The file is untouched unless the
    // replace succeeds.
    static void writeM4ATags(const QString& file, const ResolvedMetadata& metadata,
                             const std::stop_token& cancel);
};
