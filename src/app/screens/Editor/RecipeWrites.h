#pragma once

#include "ConversionRecipe.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// An entry stored into one of the recipe's optional maps, as the recipes to assign one after the
// other: a missing map is first stored empty, which is a write of its own.
template <typename Value>
QList<ConversionRecipe> storedInMap(ConversionRecipe recipe,
                                    std::optional<QMap<QString, Value>> ConversionRecipe::*map,
                                    const QString& key, const Value& value) {
    QList<ConversionRecipe> writes;
    if (!(recipe.*map)) {
        recipe.*map = QMap<QString, Value>();
        writes.append(recipe);
    }
    (recipe.*map)->insert(key, value);
    writes.append(recipe);
    return writes;
}
