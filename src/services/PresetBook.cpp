/*
 * Edits the coordinator's preset list by copying it, changing the copy, handing it back and then
 * writing it to disk. Renaming, favouring and updating pass a small edit to change(), which finds
 * the preset; adding and removing work on the whole list themselves.
 */
#include "PresetBook.h"

#include "BatchCoordinator.h"
#include "FileNames.h"
#include "QueueDocuments.h"

#include <algorithm>

namespace {

// Takes the recipe by value, so the caller's own keeps its adjustments.
ConversionRecipe withoutAdjustments(ConversionRecipe recipe) {
    recipe.sourceAdjustments.reset();
    return recipe;
}

} // namespace

void PresetBook::save(BatchCoordinator& coordinator, const QString& name,
                      const ConversionRecipe& recipe) {
    QList<SavedPreset> presets = coordinator.presets();
    presets.append(
        SavedPreset{QUuid::createUuid(), safeName(name), withoutAdjustments(recipe), std::nullopt});
    // Passed as a copy, because the same list is written to disk next.
    coordinator.setPresets(presets);
    // The presets alone, so that this works also when the queue may not be written.
    QueueDocuments::savePresets(coordinator.workspace(), presets);
}

void PresetBook::rename(BatchCoordinator& coordinator, const QUuid& id, const QString& name) {
    change(coordinator, id, [&](SavedPreset& preset) { preset.name = safeName(name); });
}

void PresetBook::toggleFavorite(BatchCoordinator& coordinator, const QUuid& id) {
    change(coordinator, id,
           [](SavedPreset& preset) { preset.favorite = !preset.favorite.value_or(false); });
}

void PresetBook::update(BatchCoordinator& coordinator, const QUuid& id,
                        const ConversionRecipe& recipe) {
    change(coordinator, id,
           [&](SavedPreset& preset) { preset.recipe = withoutAdjustments(recipe); });
}

void PresetBook::remove(BatchCoordinator& coordinator, const QUuid& id) {
    QList<SavedPreset> presets = coordinator.presets();
    // An unknown id removes nothing, but the list is still set and persisted.
    presets.removeIf([&](const SavedPreset& preset) { return preset.id == id; });
    coordinator.setPresets(std::move(presets));
    coordinator.persist();
}

void PresetBook::change(BatchCoordinator& coordinator, const QUuid& id,
                        const std::function<void(SavedPreset&)>& edit) {
    QList<SavedPreset> presets = coordinator.presets();
    // The non-const begin() detaches the copy from the coordinator's list, so the edit reaches the
    // coordinator through setPresets below.
    const auto found = std::find_if(presets.begin(), presets.end(),
                                    [&](const SavedPreset& preset) { return preset.id == id; });
    if (found == presets.end())
        return;
    edit(*found);
    coordinator.setPresets(std::move(presets));
    coordinator.persist();
}
