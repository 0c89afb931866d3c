#pragma once

#include "JsonCodec.h"

#include <QString>

#include <optional>

struct AudioTrackInfo {
    qint64 id = 0; // position among the file's audio tracks
    QString codec; // four-character code as text, "Opus" or "Unknown"
    std::optional<QString> language;
    double sampleRate = 0;
    qint64 channels = 0;
    double duration = 0;

    bool operator==(const AudioTrackInfo& other) const;
};

Json toJson(const AudioTrackInfo& value);
void fromJson(const Json& json, AudioTrackInfo& value);
