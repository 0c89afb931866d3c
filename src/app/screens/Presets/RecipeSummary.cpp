/*
 * Fills translated patterns, so a language can place number, unit and title in its own order.
 */
#include "RecipeSummary.h"

#include "Localization.h"

QString recipeSummary(const ConversionRecipe& recipe) {
    const QString amount = isLossy(recipe.format)
                               ? L(QStringLiteral("unit.kbps")).arg(recipe.bitrate)
                               : L(QStringLiteral("unit.bit")).arg(recipe.bitDepth);
    // Both texts go in with one arg() call, so a percent sign in the first is not taken for a
    // place marker.
    return L(QStringLiteral("profile.summary")).arg(formatTitle(recipe.format), amount);
}
