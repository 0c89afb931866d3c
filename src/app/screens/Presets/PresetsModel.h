#pragma once

#include "ConversionRecipe.h"
#include "PresetListModel.h"
#include "SavedPreset.h"

#include <QObject>
#include <QQmlEngine>

#include <optional>

class AppModel;

// The presets screen's rules: the built-in profiles and the saved presets, and what applying,
// editing, renaming, marking, duplicating and deleting one does. Presets are named by their
// upper-case id text.
class PresetsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The built-in profiles in order, each labelled in the interface language.
    Q_PROPERTY(PresetListModel* builtIns READ builtIns CONSTANT)
    // The saved presets, favourites first, each group in the stored order; the stored list is
    // never reordered.
    Q_PROPERTY(PresetListModel* saved READ saved CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY emptyChanged)

public:
    explicit PresetsModel(AppModel* app, QObject* parent = nullptr);
    static PresetsModel* create(QQmlEngine* engine, QJSEngine*);

    PresetListModel* builtIns() const { return m_builtIns; }
    PresetListModel* saved() const { return m_saved; }
    bool empty() const { return m_empty; }
    // Labels and summarises the rows again, after a change of the interface language.
    void retitle();

    // Puts the recipe into the editor in place of the one being edited, then opens the editor
    // when sources are selected, otherwise the home tab.
    void apply(const ConversionRecipe& recipe);
    Q_INVOKABLE void applyBuiltIn(const QString& id);
    Q_INVOKABLE void apply(const QString& presetId);
    // Applies the preset and has the editor save later changes back into it.
    Q_INVOKABLE void edit(const QString& presetId);
    Q_INVOKABLE void rename(const QString& presetId, const QString& name);
    Q_INVOKABLE void favorite(const QString& presetId);
    // Saves a copy named after the preset with " 2"; a failed save becomes the alert's text.
    Q_INVOKABLE void duplicate(const QString& presetId);
    // Deletes the preset without asking; the editor stops saving into it.
    Q_INVOKABLE void remove(const QString& presetId);

signals:
    void emptyChanged();

private:
    std::optional<SavedPreset> preset(const QString& presetId) const;

    AppModel* m_app;
    PresetListModel* m_builtIns;
    PresetListModel* m_saved;
    bool m_empty = true;
};
