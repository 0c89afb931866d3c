/*
 * Turns presets into rows and serves them to QML by role, reading the whole list again from the
 * given function at each refresh.
 */
#include "PresetListModel.h"

#include "RecipeSummary.h"
#include "UuidText.h"

PresetListModel::PresetListModel(Rows rows, QObject* parent)
    : SyncedListModel(parent), m_rows(std::move(rows)) {
    // Fills the rows at once, so the function must already be callable when the model is made.
    refresh();
}

QList<PresetRow> PresetListModel::savedRows(const QList<SavedPreset>& presets) {
    QList<PresetRow> rows;
    // The braces fill PresetRow by position: id, name, summary, favourite. A preset with no
    // favourite value counts as not marked.
    for (const SavedPreset& preset : presets)
        rows.append({uuidText(preset.id), preset.name, recipeSummary(preset.recipe),
                     preset.favorite.value_or(false)});
    return rows;
}

void PresetListModel::refresh() {
    syncRows(m_rows());
}

QVariant PresetListModel::data(const QModelIndex& index, int role) const {
    const PresetRow* row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case presetIdRole:
        return row->id;
    case nameRole:
        return row->name;
    case summaryRole:
        return row->summary;
    case favoriteRole:
        return row->favorite;
    default:
        return {};
    }
}

QHash<int, QByteArray> PresetListModel::roleNames() const {
    return {{presetIdRole, "presetId"},
            {nameRole, "name"},
            {summaryRole, "summary"},
            {favoriteRole, "favorite"}};
}
