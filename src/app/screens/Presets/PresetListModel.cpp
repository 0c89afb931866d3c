#include "PresetListModel.h"

#include "BatchCoordinator.h"
#include "RecipeSummary.h"
#include "UuidText.h"

#include <algorithm>

PresetListModel::PresetListModel(QObject* parent) : SyncedListModel(parent) {}

QList<SavedPreset> PresetListModel::displayOrder(QList<SavedPreset> presets) {
    std::stable_partition(presets.begin(), presets.end(), [](const SavedPreset& preset) {
        return preset.favorite.value_or(false);
    });
    return presets;
}

void PresetListModel::follow(BatchCoordinator* batch, Order order) {
    if (m_batch)
        disconnect(m_batch, nullptr, this, nullptr);
    m_batch = batch;
    m_order = order;
    if (batch)
        connect(batch, &BatchCoordinator::presetsChanged, this, &PresetListModel::refresh);
    refresh();
}

void PresetListModel::refresh() {
    QList<PresetRow> target;
    if (m_batch) {
        const QList<SavedPreset> stored = m_batch->presets();
        for (const SavedPreset& preset : m_order == Order::stored ? stored : displayOrder(stored))
            target.append({preset.id, preset.name, recipeSummary(preset.recipe),
                           preset.favorite.value_or(false)});
    }
    syncRows(target);
}

QVariant PresetListModel::data(const QModelIndex& index, int role) const {
    const PresetRow* row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case presetIdRole:
        return uuidText(row->id);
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
