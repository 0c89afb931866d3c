/*
 * Translates the format between its enum and the text QML uses.
 */
#include "RecipeValue.h"

QString RecipeValue::format() const {
    return rawValue(m_recipe.format);
}

void RecipeValue::setFormat(const QString& format) {
    if (const auto parsed = fromRawValue<OutputFormat>(format))
        m_recipe.format = *parsed;
}
