#pragma once

#include "ConversionRecipe.h"
#include "MediaSource.h"

#include <QList>
#include <QString>

#include <optional>

// The metadata section's rules.
namespace MetadataRules {

struct TagRow {
    QString key;      // the tag's name in the recipe's tag edits
    QString labelKey; // the text key of its title
};

// The six tag rows, in the order they stand.
const QList<TagRow>& tagRows();

// The edit a row shows: the stored one, else keep with no text. Reading stores nothing.
TagEdit currentEdit(const ConversionRecipe& recipe, const QString& key);

// The recipes to assign for a tag edit: the missing map first, then the edit under its key.
QList<ConversionRecipe> withTag(const ConversionRecipe& recipe, const QString& key,
                                const TagEdit& edit);

// The recipes to assign after a cover was imported: the file, then the remove flag cleared.
QList<ConversionRecipe> withCover(ConversionRecipe recipe, const QString& fileName);

// The title the first output of a conversion of the selection gets: the name the fan-out gives
// its first job (the output name, the template, the part and track suffixes), or the output
// name alone when the settings would be refused; the first source's name stands in for an empty
// one.
QString namePreview(const QList<MediaSource>& selected, const ConversionRecipe& recipe, bool merge);

} // namespace MetadataRules
