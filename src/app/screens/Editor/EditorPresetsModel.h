#pragma once

#include "EditorSectionModel.h"
#include "PresetListModel.h"

#include <QQmlEngine>

// The presets section: the saved presets in their order, applied with an undo point, deleted
// without one, and the save-preset dialog's action over the editor's typed name.
class EditorPresetsModel : public EditorSectionModel {
    Q_OBJECT
    QML_ELEMENT
    // In the stored order.
    Q_PROPERTY(PresetListModel* presets READ presets CONSTANT)

public:
    explicit EditorPresetsModel(QObject* parent = nullptr);

    PresetListModel* presets() { return &m_presets; }
    // An undo point, then the preset's recipe; the edited preset stays marked.
    Q_INVOKABLE void apply(const QString& id);
    Q_INVOKABLE void remove(const QString& id);
    // Adds a preset of the recipe, or updates the preset being edited and ends the editing. A
    // failed new save becomes the alert's text.
    Q_INVOKABLE void save();

protected:
    void follow(AppModel* app) override;

private:
    PresetListModel m_presets;
    QMetaObject::Connection m_following;
};
