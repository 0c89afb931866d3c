#pragma once

#include "ConversionRecipe.h"

#include <QList>

#include <optional>

// The editor's undo and redo stacks of recipes, oldest first. A checkpoint keeps at most `limit`
// recipes and empties redo; undo and redo only move a recipe across, so the two never hold more
// than `limit` together.
class RecipeHistory {
public:
    static constexpr qsizetype limit = 50;

    // Records `current` as the point an undo goes back to.
    void checkpoint(const ConversionRecipe& current);
    // The recipe to put in place of `current`, which the other stack takes; nothing when empty.
    std::optional<ConversionRecipe> undo(const ConversionRecipe& current);
    std::optional<ConversionRecipe> redo(const ConversionRecipe& current);

    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    const QList<ConversionRecipe>& undoStack() const { return m_undo; }
    const QList<ConversionRecipe>& redoStack() const { return m_redo; }

private:
    QList<ConversionRecipe> m_undo;
    QList<ConversionRecipe> m_redo;
};
