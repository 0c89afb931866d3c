/*
 * Swaps the current recipe for the newest one on the other stack, so undoing and then redoing
 * gives back the recipe one started from.
 */
#include "RecipeHistory.h"

void RecipeHistory::checkpoint(const ConversionRecipe& current) {
    m_undo.append(current);
    // The 51st recipe pushes out the oldest.
    if (m_undo.size() > limit)
        m_undo.removeFirst();
    m_redo.clear();
}

std::optional<ConversionRecipe> RecipeHistory::undo(const ConversionRecipe& current) {
    if (m_undo.isEmpty())
        return std::nullopt;
    m_redo.append(current);
    return m_undo.takeLast();
}

std::optional<ConversionRecipe> RecipeHistory::redo(const ConversionRecipe& current) {
    if (m_redo.isEmpty())
        return std::nullopt;
    m_undo.append(current);
    return m_redo.takeLast();
}
