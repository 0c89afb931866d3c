/*
 * A named recipe whose id is random unless one is given or decoded.
 */
#pragma once

#include "ConversionRecipe.h"

#include <QUuid>

struct SavedPreset {
    QUuid id = QUuid::createUuid();
    QString name;
    ConversionRecipe recipe;
    /* Unset is distinct from false. */
    std::optional<bool> favorite;
};

Json toJson(const SavedPreset& value);
void fromJson(const Json& json, SavedPreset& value);
