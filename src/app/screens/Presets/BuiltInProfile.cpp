/*
 * Holds the fixed recipes as one list and finds them by id. Each is written as its differences
 * from a default ConversionRecipe, so a changed default carries over to every profile that does
 * not set that field.
 */
#include "BuiltInProfile.h"

#include <algorithm>

namespace {

// The default recipe with only the given changes.
template <typename Change> ConversionRecipe recipeWith(Change change) {
    ConversionRecipe recipe;
    change(recipe);
    return recipe;
}

} // namespace

const QList<BuiltInProfile>& BuiltInProfile::all() {
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // and iterators into it stay valid.
    static const QList<BuiltInProfile> profiles{
        {QStringLiteral("balanced"), ConversionRecipe()},
        {QStringLiteral("small"), recipeWith([](ConversionRecipe& recipe) {
             recipe.format = OutputFormat::m4a;
             recipe.bitrate = 96;
         })},
        {QStringLiteral("quality"),
         recipeWith([](ConversionRecipe& recipe) { recipe.bitrate = 320; })},
        {QStringLiteral("speech"), recipeWith([](ConversionRecipe& recipe) {
             recipe.format = OutputFormat::m4a;
             recipe.bitrate = 96;
             // One channel is the only difference from "small".
             recipe.channels = 1;
         })},
        // WAV ignores the bit rate, which keeps its default.
        {QStringLiteral("editing"), recipeWith([](ConversionRecipe& recipe) {
             recipe.format = OutputFormat::wav;
             recipe.bitDepth = 24;
         })},
        {QStringLiteral("original"), recipeWith([](ConversionRecipe& recipe) {
             recipe.format = OutputFormat::m4a;
             recipe.fastExtract = true;
         })},
    };
    return profiles;
}

// Gives a copy of the profile, or nothing for an unknown id. Ids are compared exactly, case
// included.
std::optional<BuiltInProfile> BuiltInProfile::named(const QString& id) {
    const auto found =
        std::find_if(all().cbegin(), all().cend(),
                     [&](const BuiltInProfile& profile) { return profile.id == id; });
    return found == all().cend() ? std::nullopt : std::optional(*found);
}
