#pragma once

#include "MusicTags.h"

#include <QByteArray>

#include <optional>

// The tags and cover that go into one MP3 or M4A output.
struct ResolvedMetadata {
    // Limits every writer can rely on.
    static constexpr qsizetype maxTagBytes = 4096; // UTF-8 bytes per tag field
    static constexpr qsizetype maxCoverBytes = 131072;

    MusicTags tags;
    std::optional<QByteArray> cover; // absent: no cover

    bool operator==(const ResolvedMetadata& other) const = default;
};
