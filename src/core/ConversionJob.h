/*
 * Describes one job from its inputs to its outcome. A default-constructed job is queued, with a
 * fresh random id, the current time and neither output nor error.
 */
#pragma once

#include "ConversionRecipe.h"
#include "JobState.h"
#include "MediaSource.h"
#include "ReferenceDate.h"

// One output to produce.
struct ConversionJob {
    QUuid id = QUuid::createUuid();
    QList<MediaSource> sources;
    ConversionRecipe recipe;
    JobState state = JobState::queued;
    std::optional<QUuid> outputID;
    std::optional<QString> errorCode;
    double createdAt = ReferenceDate::now();
};

Json toJson(const ConversionJob& value);
void fromJson(const Json& json, ConversionJob& value);
