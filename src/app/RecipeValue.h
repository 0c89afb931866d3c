#pragma once

#include "ConversionRecipe.h"

#include <QMetaType>
#include <QQmlEngine>
#include <QString>

// A recipe as QML sees it. QML writes one field by handing the whole value back to its owner's
// property, so every field write is one assignment of the recipe.
class RecipeValue {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(QString format READ format WRITE setFormat)
    Q_PROPERTY(qint64 bitrate READ bitrate WRITE setBitrate)
    Q_PROPERTY(bool preserveTags READ preserveTags WRITE setPreserveTags)

public:
    RecipeValue() = default;
    explicit RecipeValue(ConversionRecipe recipe) : m_recipe(std::move(recipe)) {}

    const ConversionRecipe& recipe() const { return m_recipe; }

    QString format() const;
    // A text that names no format leaves the format as it is.
    void setFormat(const QString& format);
    qint64 bitrate() const { return m_recipe.bitrate; }
    void setBitrate(qint64 bitrate) { m_recipe.bitrate = bitrate; }
    bool preserveTags() const { return m_recipe.preserveTags; }
    void setPreserveTags(bool preserve) { m_recipe.preserveTags = preserve; }

    bool operator==(const RecipeValue& other) const = default;

private:
    ConversionRecipe m_recipe;
};

Q_DECLARE_METATYPE(RecipeValue)
