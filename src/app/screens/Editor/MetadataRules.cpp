#include "MetadataRules.h"

#include "OutputNaming.h"
#include "RecipeWrites.h"

namespace MetadataRules {

const QList<TagRow>& tagRows() {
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
    return recipe.tagEdits->value(key);
}

QList<ConversionRecipe> withTag(const ConversionRecipe& recipe, const QString& key,
                                const TagEdit& edit) {
    return storedInMap(recipe, &ConversionRecipe::tagEdits, key, edit);
}

QList<ConversionRecipe> withCover(ConversionRecipe recipe, const QString& fileName) {
    recipe.coverFile = fileName;
    const ConversionRecipe withFile = recipe;
    recipe.removeCover = false;
    return {withFile, recipe};
}

QString templatePreview(const std::optional<QString>& nameTemplate, const MediaSource& source,
                        OutputFormat format) {
    return OutputNaming::render(nameTemplate.value_or(QStringLiteral("{name}")), source, format, 1,
                                1);
}

} // namespace MetadataRules
