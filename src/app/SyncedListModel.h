#pragma once

#include <QAbstractListModel>
#include <QList>

#include <algorithm>
#include <utility>

// A list model over rows that carry an `id`, brought to a new list one row at a time: rows whose
// id is gone are removed, the others moved into place, new ones inserted and changed ones
// announced, so that views keep their delegates, focus and open menus through every change.
template <typename Row> class SyncedListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

protected:
    const QList<Row>& rows() const { return m_rows; }

    // The row of a valid index of this model; null otherwise.
    const Row* rowAt(const QModelIndex& index) const {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return nullptr;
        return &m_rows[index.row()];
    }

    void syncRows(const QList<Row>& target) {
        const auto inTarget = [&](const auto& id) {
            return std::any_of(target.cbegin(), target.cend(),
                               [&](const Row& row) { return row.id == id; });
        };
        for (qsizetype row = m_rows.size() - 1; row >= 0; --row) {
            if (!inTarget(m_rows[row].id)) {
                this->beginRemoveRows({}, int(row), int(row));
                m_rows.removeAt(row);
                this->endRemoveRows();
            }
        }
        for (qsizetype row = 0; row < target.size(); ++row) {
            const auto& id = target[row].id;
            if (row >= m_rows.size() || m_rows[row].id != id) {
                const auto later =
                    std::find_if(m_rows.cbegin() + std::min(row, m_rows.size()), m_rows.cend(),
                                 [&](const Row& kept) { return kept.id == id; });
                if (later == m_rows.cend()) {
                    this->beginInsertRows({}, int(row), int(row));
                    m_rows.insert(row, target[row]);
                    this->endInsertRows();
                    continue;
                }
                const int from = int(later - m_rows.cbegin());
                this->beginMoveRows({}, from, from, {}, int(row));
                m_rows.move(from, row);
                this->endMoveRows();
            }
            if (!(m_rows[row] == target[row])) {
                m_rows[row] = target[row];
                const QModelIndex changed = this->index(int(row));
                emit this->dataChanged(changed, changed);
            }
        }
        // Only a list naming one id twice leaves rows over.
        if (m_rows.size() > target.size()) {
            this->beginRemoveRows({}, int(target.size()), int(m_rows.size() - 1));
            m_rows.resize(target.size());
            this->endRemoveRows();
        }
    }

private:
    QList<Row> m_rows;
};
