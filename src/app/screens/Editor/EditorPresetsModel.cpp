/*
 * Feeds a list of saved presets from the app's batch coordinator and carries out apply, remove and
 * save on it. The list's row callback asks app() anew at each refresh, so follow() only has to
 * move the signal connection and refresh once. Without an app the list is empty and the three
 * actions do nothing.
 */
#include "EditorPresetsModel.h"

#include "AppModel.h"
#include "BatchCoordinator.h"
#include "EditorModel.h"
#include "ErrorText.h"
#include "PresetRules.h"

EditorPresetsModel::EditorPresetsModel(QObject* parent)
    : EditorSectionModel(parent),
      m_presets(
          [this] {
              return app() ? PresetListModel::savedRows(app()->batch()->presets())
                           : QList<PresetRow>();
          },
          this) {}

void EditorPresetsModel::follow(AppModel* app) {
    // The base class cuts the old app's connections to this object, but this one has m_presets as
    // its receiver, so it needs its own handle to be dropped.
    disconnect(m_following);
    if (app)
        m_following = connect(app->batch(), &BatchCoordinator::presetsChanged, &m_presets,
                              &PresetListModel::refresh);
    m_presets.refresh();
}

void EditorPresetsModel::apply(const QString& id) {
    if (!app())
        return;
    const QUuid uuid(id);
    for (const SavedPreset& preset : app()->batch()->presets()) {
        if (preset.id == uuid) {
            // Must come before the write, so the undo point holds the recipe being replaced; an id
            // that matches no preset never gets here and leaves none.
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
