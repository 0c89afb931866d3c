#pragma once

#include "AudioTrackInfo.h"
#include "MusicTags.h"

#include <QList>
#include <QUuid>

// One imported input file; its copy lives in the workspace's source folder.
struct MediaSource {
    QUuid id = QUuid::createUuid();
    QString relativePath;
    QString originalName;
    double duration = 0;
    qint64 bytes = 0;
    QList<AudioTrackInfo> tracks;
    MusicTags tags;
    bool isOpus = false;
    std::optional<QString> importToken;

    bool operator==(const MediaSource& other) const;
};

Json toJson(const MediaSource& value);
void fromJson(const Json& json, MediaSource& value);
