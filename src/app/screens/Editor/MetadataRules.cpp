/*
 * Derives what the metadata section shows from a recipe, and the recipes an edit produces. Nothing
 * is stored here: withTag() and withCover() return successive states that the caller assigns in
 * order.
 */
#include "MetadataRules.h"

#include "AudioError.h"
#include "JobFanOut.h"
#include "OutputNaming.h"
#include "RecipeWrites.h"

namespace MetadataRules {

const QList<TagRow>& tagRows() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const QList<TagRow> rows{
        {QStringLiteral("title"), QStringLiteral("title")},
        {QStringLiteral("artist"), QStringLiteral("artist")},
        {QStringLiteral("album"), QStringLiteral("album")},
        {QStringLiteral("year"), QStringLiteral("year")},
        {QStringLiteral("genre"), QStringLiteral("genre")},
        {QStringLiteral("track"), QStringLiteral("track.number")},
    };
    return rows;
}

TagEdit currentEdit(const ConversionRecipe& recipe, const QString& key) {
    if (!recipe.tagEdits)
        return {};
    // value() gives a default TagEdit for a key that is not in the map, and does not insert it.
    return recipe.tagEdits->value(key);
}

QList<ConversionRecipe> withTag(const ConversionRecipe& recipe, const QString& key,
                                const TagEdit& edit) {
    return storedInMap(recipe, &ConversionRecipe::tagEdits, key, edit);
}

QList<ConversionRecipe> withCover(ConversionRecipe recipe, const QString& fileName) {
    recipe.coverFile = fileName;
    // Copied before the flag is cleared, so the first write changes the file alone.
    const ConversionRecipe withFile = recipe;
    recipe.removeCover = false;
    return {withFile, recipe};
}

QString namePreview(const QList<MediaSource>& selected, const ConversionRecipe& recipe,
                    bool merge) {
    if (selected.isEmpty())
        return {};
    QString name = recipe.name;
    // Only AudioError falls back to the recipe's own name; other exceptions reach the caller.
    try {
        const QList<ConversionJob> jobs = JobFanOut::jobs(selected, recipe, merge);
        if (!jobs.isEmpty())
            name = jobs.first().recipe.name;
    } catch (const AudioError&) {
        // Refused settings: the alert will say why when the user converts.
    }
    return OutputNaming::title(name, selected.first());
}

} // namespace MetadataRules
