#pragma once

#include "ConversionJob.h"
#include "LibraryItem.h"

// The stored queue and library ("queue-library.json"); the library is newest first.
struct QueueSnapshot {
    QList<ConversionJob> jobs;
    QList<LibraryItem> library;
};

Json toJson(const QueueSnapshot& value);
void fromJson(const Json& json, QueueSnapshot& value);
