/*
 * Joins two row lists, the built-in profiles and the saved presets, to the editor and the
 * coordinator's stored presets. Both lists read their rows through a function, so a refresh picks
 * up new data and new translations alike. Commands do not touch the rows: they change the
 * coordinator, whose presetsChanged signal then refreshes the saved list and the empty flag.
 */
#include "PresetsModel.h"

#include "AppModel.h"
#include "BuiltInProfile.h"
#include "EngineSingleton.h"
#include "ErrorText.h"
#include "Localization.h"
#include "RecipeSummary.h"
#include "StoreChanged.h"
#include "TextLookup.h"

#include <algorithm>

namespace {

// The labels are looked up at each call, which is why a refresh is enough to change their
// language.
QList<PresetRow> builtInRows() {
    QList<PresetRow> rows;
    for (const BuiltInProfile& profile : BuiltInProfile::all())
        rows.append({profile.id, L(QStringLiteral("profile.") + profile.id),
                     recipeSummary(profile.recipe), false});
    return rows;
}

// Favourites first, the stored order kept within each group.
QList<PresetRow> savedRows(QList<SavedPreset> presets) {
    // Works on the by-value copy, so the stored order is untouched. With B and D marked, A B C D
    // becomes B D A C.
    std::stable_partition(presets.begin(), presets.end(), [](const SavedPreset& preset) {
        return preset.favorite.value_or(false);
    });
    return PresetListModel::savedRows(presets);
}

} // namespace

PresetsModel::PresetsModel(AppModel* app, QObject* parent)
    : QObject(parent), m_app(app), m_builtIns(new PresetListModel(builtInRows, this)),
      m_saved(new PresetListModel([batch = app->batch()] { return savedRows(batch->presets()); },
                                  this)) {
    // Connected before updateEmpty: Qt calls slots in the order of connection, so the rows are
    // already current when emptyChanged goes out.
    connect(app->batch(), &BatchCoordinator::presetsChanged, m_saved, &PresetListModel::refresh);
    const auto updateEmpty = [this] {
        storeChanged(m_empty, m_app->batch()->presets().isEmpty(), this,
                     &PresetsModel::emptyChanged);
    };
    connect(app->batch(), &BatchCoordinator::presetsChanged, this, updateEmpty);
    // m_empty starts as true, so presets that already exist have to be counted once here.
    updateEmpty();
}

PresetsModel* PresetsModel::create(QQmlEngine* engine, QJSEngine*) {
    // The engine owns what it is handed here and drops it with the window.
    auto* model = new PresetsModel(engineSingleton<AppModel>(engine));
    connect(engineSingleton<TextLookup>(engine), &TextLookup::languageApplied, model,
            &PresetsModel::retitle);
    return model;
}

// The built-in rows have no other trigger, so without this call they would keep the old language.
void PresetsModel::retitle() {
    m_builtIns->refresh();
    m_saved->refresh();
}

void PresetsModel::apply(const ConversionRecipe& recipe) {
    // Cleared before the recipe changes, so the new recipe is never set while the app still names
    // an earlier preset as the one being edited.
    m_app->setEditingPresetID(std::nullopt);
    m_app->setRecipe(recipe);
    if (!m_app->selectedSources().isEmpty())
        m_app->setShowEditor(true);
    else
        m_app->setTab(0);
}

void PresetsModel::applyBuiltIn(const QString& id) {
    if (const std::optional<BuiltInProfile> profile = BuiltInProfile::named(id))
        apply(profile->recipe);
}

void PresetsModel::apply(const QString& presetId) {
    if (const std::optional<SavedPreset> found = preset(presetId))
        apply(found->recipe);
}

void PresetsModel::edit(const QString& presetId) {
    if (const std::optional<SavedPreset> found = preset(presetId)) {
        apply(found->recipe);
        // Has to follow apply(), which clears the id.
        m_app->setEditingPresetID(found->id);
    }
}

void PresetsModel::rename(const QString& presetId, const QString& name) {
    m_app->batch()->renamePreset(QUuid(presetId), name);
}

void PresetsModel::favorite(const QString& presetId) {
    m_app->batch()->favoritePreset(QUuid(presetId));
}

void PresetsModel::duplicate(const QString& presetId) {
    const std::optional<SavedPreset> found = preset(presetId);
    if (!found)
        return;
    try {
        // The suffix is added to whatever the name is: "Voice" gives "Voice 2", and duplicating
        // that gives "Voice 2 2".
        m_app->batch()->savePreset(found->name + QStringLiteral(" 2"), found->recipe);
    } catch (const std::exception& error) {
        m_app->setError(errorText(error));
    }
}

void PresetsModel::remove(const QString& presetId) {
    // The app model stops the editor saving into a preset that is gone.
    m_app->batch()->removePreset(QUuid(presetId));
}

// Returns a copy, so callers can go on using it after the coordinator's list changes. The list is
// held in a local because both iterators must come from the same one.
std::optional<SavedPreset> PresetsModel::preset(const QString& presetId) const {
    const QUuid id(presetId);
    const QList<SavedPreset> presets = m_app->batch()->presets();
    const auto found = std::find_if(presets.cbegin(), presets.cend(),
                                    [&](const SavedPreset& preset) { return preset.id == id; });
    return found == presets.cend() ? std::nullopt : std::optional(*found);
}
