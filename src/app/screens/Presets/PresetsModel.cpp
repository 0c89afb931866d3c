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

PresetsModel::PresetsModel(AppModel* app, QObject* parent)
    : QObject(parent), m_app(app), m_saved(new PresetListModel(this)) {
    m_saved->follow(app->batch());
    const auto updateEmpty = [this] {
        storeChanged(m_empty, m_app->batch()->presets().isEmpty(), this,
                     &PresetsModel::emptyChanged);
    };
    connect(app->batch(), &BatchCoordinator::presetsChanged, this, updateEmpty);
    updateEmpty();
}

PresetsModel* PresetsModel::create(QQmlEngine* engine, QJSEngine*) {
    // The engine owns what it is handed here and drops it with the window.
    auto* model = new PresetsModel(engineSingleton<AppModel>(engine));
    connect(engineSingleton<TextLookup>(engine), &TextLookup::languageApplied, model->m_saved,
            &PresetListModel::refresh);
    return model;
}

QVariantList PresetsModel::builtIns(int) const {
    QVariantList profiles;
    for (const BuiltInProfile& profile : BuiltInProfile::all()) {
        profiles.append(
            QVariantMap{{QStringLiteral("id"), profile.id},
                        {QStringLiteral("label"), L(QStringLiteral("profile.") + profile.id)},
                        {QStringLiteral("summary"), recipeSummary(profile.recipe)}});
    }
    return profiles;
}

void PresetsModel::apply(const ConversionRecipe& recipe) {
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
        m_app->batch()->savePreset(found->name + QStringLiteral(" 2"), found->recipe);
    } catch (const std::exception& error) {
        m_app->setError(errorText(error));
    }
}

void PresetsModel::remove(const QString& presetId) {
    // The app model stops the editor saving into a preset that is gone.
    m_app->batch()->removePreset(QUuid(presetId));
}

std::optional<SavedPreset> PresetsModel::preset(const QString& presetId) const {
    const QUuid id(presetId);
    const QList<SavedPreset> presets = m_app->batch()->presets();
    const auto found = std::find_if(presets.cbegin(), presets.cend(),
                                    [&](const SavedPreset& preset) { return preset.id == id; });
    return found == presets.cend() ? std::nullopt : std::optional(*found);
}
