#include "EditorPresetsModel.h"

#include "AppModel.h"
#include "EditorModel.h"
#include "ErrorText.h"
#include "PresetRules.h"

void EditorPresetsModel::follow(AppModel* app) {
    m_presets.follow(app ? app->batch() : nullptr, PresetListModel::Order::stored);
}

void EditorPresetsModel::apply(const QString& id) {
    if (!app())
        return;
    const QUuid uuid(id);
    for (const SavedPreset& preset : app()->batch()->presets()) {
        if (preset.id == uuid) {
            editor()->checkpoint();
            write(preset.recipe);
            return;
        }
    }
}

void EditorPresetsModel::remove(const QString& id) {
    if (app())
        app()->batch()->removePreset(QUuid(id));
}

void EditorPresetsModel::save() {
    AppModel* const model = app();
    if (!model)
        return;
    const ConversionRecipe current = model->recipe();
    const PresetRules::Save decision =
        PresetRules::saveDecision(model->editingPresetID(), editor()->presetName(), current.format);
    if (decision.update) {
        model->batch()->updatePreset(*decision.update, current);
        model->setEditingPresetID(std::nullopt);
        return;
    }
    try {
        model->batch()->savePreset(decision.name, current);
    } catch (const std::exception& error) {
        model->setError(errorText(error));
    }
}
