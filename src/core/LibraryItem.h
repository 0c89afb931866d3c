#pragma once

#include "LoudnessReading.h"
#include "OutputFormat.h"

#include <QString>
#include <QUuid>

// One finished output file in the library; its id is the id of the job that made it.
struct LibraryItem {
    QUuid id;
    QString fileName;
    QString title;
    OutputFormat format = OutputFormat::mp3;
    double duration = 0;
    qint64 bytes = 0;
    double sampleRate = 0;
    qint64 channels = 0;
    double createdAt = 0; // seconds since 2001-01-01 UTC
    bool exported = false;
    std::optional<LoudnessReading> loudness;

    bool operator==(const LibraryItem&) const = default;
};

Json toJson(const LibraryItem& value);
void fromJson(const Json& json, LibraryItem& value);
