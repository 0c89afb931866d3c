#include "EditorSourceList.h"

#include "AppModel.h"
#include "DisplayText.h"
#include "UuidText.h"

#include <algorithm>

EditorSourceList::EditorSourceList(QObject* parent) : QAbstractListModel(parent) {}

void EditorSourceList::follow(AppModel* app) {
    if (m_app)
        disconnect(m_app, nullptr, this, nullptr);
    m_app = app;
    if (app) {
        connect(app, &AppModel::sourcesChanged, this, &EditorSourceList::syncRows);
        connect(app, &AppModel::selectedIDsChanged, this, &EditorSourceList::syncSelection);
    }
    syncRows();
}

int EditorSourceList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant EditorSourceList::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MediaSource& source = m_rows[index.row()];
    switch (role) {
    case sourceIdRole:
        return uuidText(source.id);
    case nameRole:
        return source.originalName;
    case durationTextRole:
        return timeText(source.duration);
    case selectedRole:
        return m_selected.contains(source.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> EditorSourceList::roleNames() const {
    return {{sourceIdRole, "sourceId"},
            {nameRole, "name"},
            {durationTextRole, "durationText"},
            {selectedRole, "selected"}};
}

void EditorSourceList::syncRows() {
    const QList<MediaSource> target = m_app ? m_app->sources() : QList<MediaSource>();
    const auto inTarget = [&](const QUuid& id) {
        return std::any_of(target.cbegin(), target.cend(),
                           [&](const MediaSource& source) { return source.id == id; });
    };
    for (qsizetype row = m_rows.size() - 1; row >= 0; --row) {
        if (!inTarget(m_rows[row].id)) {
            beginRemoveRows({}, int(row), int(row));
            m_rows.removeAt(row);
            endRemoveRows();
        }
    }
    for (qsizetype row = 0; row < target.size(); ++row) {
        const QUuid id = target[row].id;
        if (row >= m_rows.size() || m_rows[row].id != id) {
            const auto later =
                std::find_if(m_rows.cbegin() + std::min(row, m_rows.size()), m_rows.cend(),
                             [&](const MediaSource& s) { return s.id == id; });
            if (later != m_rows.cend()) {
                const int from = int(later - m_rows.cbegin());
                beginMoveRows({}, from, from, {}, int(row));
                m_rows.move(from, row);
                endMoveRows();
            } else {
                beginInsertRows({}, int(row), int(row));
                m_rows.insert(row, target[row]);
                endInsertRows();
                continue;
            }
        }
        if (!(m_rows[row] == target[row])) {
            m_rows[row] = target[row];
            rowChanged(row);
        }
    }
    // Only a list naming one id twice leaves rows over.
    if (m_rows.size() > target.size()) {
        beginRemoveRows({}, int(target.size()), int(m_rows.size() - 1));
        m_rows.resize(target.size());
        endRemoveRows();
    }
    syncSelection();
}

void EditorSourceList::syncSelection() {
    const QSet<QUuid> selected = m_app ? m_app->selectedIDs() : QSet<QUuid>();
    const QSet<QUuid> before = std::exchange(m_selected, selected);
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        const QUuid id = m_rows[row].id;
        if (before.contains(id) != selected.contains(id))
            rowChanged(row);
    }
}

void EditorSourceList::rowChanged(qsizetype row) {
    const QModelIndex changed = index(int(row));
    emit dataChanged(changed, changed);
}
