#pragma once

#include "ConversionRecipe.h"
#include "SavedPreset.h"

#include <QString>
#include <QUuid>

#include <functional>

class BatchCoordinator;

// The coordinator's changes to the user's presets. A preset keeps no per-source adjustments:
// those name sources of one edit only.
class PresetBook {
public:
    static void save(BatchCoordinator& coordinator, const QString& name,
                     const ConversionRecipe& recipe);
    static void rename(BatchCoordinator& coordinator, const QUuid& id, const QString& name);
    static void toggleFavorite(BatchCoordinator& coordinator, const QUuid& id);
    static void update(BatchCoordinator& coordinator, const QUuid& id,
                       const ConversionRecipe& recipe);
    static void remove(BatchCoordinator& coordinator, const QUuid& id);

private:
    // Changes the first preset with the id and saves; nothing at all when there is none.
    static void change(BatchCoordinator& coordinator, const QUuid& id,
                       const std::function<void(SavedPreset&)>& edit);
};
