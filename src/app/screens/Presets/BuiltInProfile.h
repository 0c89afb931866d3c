#pragma once

#include "ConversionRecipe.h"

#include <QList>
#include <QString>

#include <optional>

// One of the fixed recipes the presets screen offers before the user's own. Its label is the text
// of "profile." followed by the id.
struct BuiltInProfile {
    QString id;
    ConversionRecipe recipe;

    // The six profiles, in the order the screen lists them.
    static const QList<BuiltInProfile>& all();
    static std::optional<BuiltInProfile> named(const QString& id);
};
