#include "PresetListModel.h"

PresetListModel::PresetListModel(Rows rows, QObject* parent)
    : SyncedListModel(parent), m_rows(std::move(rows)) {
    refresh();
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
