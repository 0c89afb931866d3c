/*
 * Groups the sources, selection, recipe and merge flag of one edit, and declares their conversion
 * to and from JSON.
 */
#pragma once

#include "ConversionRecipe.h"
#include "MediaSource.h"

#include <QSet>

// The editor's unfinished edit ("draft.json").
struct EditorDraft {
    QList<MediaSource> sources;
    QSet<QUuid> selectedIDs;
    ConversionRecipe recipe;
    bool merge = false;
};

Json toJson(const EditorDraft& value);
void fromJson(const Json& json, EditorDraft& value);
