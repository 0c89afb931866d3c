#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>

#include <algorithm>
#include <optional>
#include <type_traits>

// A list model over rows that carry an `id`, brought to a new list by the fewest separate row
// changes it finds: runs of rows whose id is gone are removed, the others moved into place, runs
// of new ones inserted and changed ones announced, so that views keep their delegates, focus and
// open menus through a sort, a search or an edit. A change that would take more steps than a
// view handles cheaply takes all rows out and puts the new ones in.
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
        if (const std::optional<QList<Step>> steps = plan(target)) {
            for (const Step& step : *steps)
                apply(step, target);
            announceChanges(target);
        } else {
            replaceAll(target);
        }
    }

private:
    using Id = std::remove_cvref_t<decltype(Row::id)>;

    // Beyond this many separate changes, one removal and one insertion of all rows cost a view
    // less than the changes one by one.
    static constexpr qsizetype maxSteps = 32;

    // One change of the rows as the steps before it left them: `remove` takes rows `first` to
    // `last` out, `move` moves row `first` up to row `last`, `insert` puts the target's rows
    // `first` to `last` in at `first`.
    struct Step {
        enum Kind { remove, move, insert } kind;
        qsizetype first;
        qsizetype last;
    };

    // The steps that turn the rows into `target`: none when it takes more than `maxSteps`.
    std::optional<QList<Step>> plan(const QList<Row>& target) const {
        // For each id of the target: how many of its rows name it, and how many of the rows
        // kept from before are not in their place yet.
        struct Count {
            qsizetype wanted = 0;
            qsizetype unplaced = 0;
        };
        QHash<Id, Count> counts;
        counts.reserve(target.size());
        for (const Row& row : target)
            ++counts[row.id].wanted;
        QList<Step> steps;
        QList<Id> kept;
        kept.reserve(m_rows.size());
        for (qsizetype row = 0; row < m_rows.size(); ++row) {
            const auto count = counts.find(m_rows[row].id);
            if (count != counts.end()) {
                ++count->unplaced;
                kept.append(count.key());
            } else if (!steps.isEmpty() && steps.last().last == row - 1) {
                steps.last().last = row;
            } else if (steps.append({Step::remove, row, row}); steps.size() > maxSteps) {
                return std::nullopt;
            }
        }
        // The last run first, so that each removal finds the rows where they were.
        std::reverse(steps.begin(), steps.end());
        const auto add = [&](Step step) {
            steps.append(step);
            return steps.size() <= maxSteps;
        };
        // The rows before `row` are the target's; after them stand the kept rows not placed
        // yet, in their old order, the first of them at `next` or later.
        QList<bool> placed(kept.size(), false);
        qsizetype next = 0;
        for (qsizetype row = 0; row < target.size(); ++row) {
            while (next < kept.size() && placed[next])
                ++next;
            const Id& id = target[row].id;
            Count& count = counts[id];
            if (count.unplaced == 0) {
                if (!steps.isEmpty() && steps.last().kind == Step::insert &&
                    steps.last().last == row - 1)
                    steps.last().last = row;
                else if (!add({Step::insert, row, row}))
                    return std::nullopt;
                continue;
            }
            --count.unplaced;
            qsizetype at = next;
            qsizetype from = row;
            for (; kept[at] != id || placed[at]; ++at) {
                if (!placed[at])
                    ++from;
            }
            placed[at] = true;
            if (from != row && !add({Step::move, from, row}))
                return std::nullopt;
        }
        // Only a list naming one id fewer times than before leaves kept rows over, at the end.
        const qsizetype over = placed.count(false);
        if (over > 0 && !add({Step::remove, target.size(), target.size() + over - 1}))
            return std::nullopt;
        return steps;
    }

    void apply(const Step& step, const QList<Row>& target) {
        switch (step.kind) {
        case Step::remove:
            beginRemoveRows({}, int(step.first), int(step.last));
            m_rows.remove(step.first, step.last - step.first + 1);
            endRemoveRows();
            break;
        case Step::move:
            beginMoveRows({}, int(step.first), int(step.first), {}, int(step.last));
            m_rows.move(step.first, step.last);
            endMoveRows();
            break;
        case Step::insert:
            beginInsertRows({}, int(step.first), int(step.last));
            m_rows.insert(step.first, step.last - step.first + 1, Row());
            std::copy(target.cbegin() + step.first, target.cbegin() + step.last + 1,
                      m_rows.begin() + step.first);
            endInsertRows();
            break;
        }
    }

    // Once every row stands where the target has it: one announcement for each run of rows whose
    // content changed.
    void announceChanges(const QList<Row>& target) {
        for (qsizetype start = 0; start < target.size(); ++start) {
            if (m_rows[start] == target[start])
                continue;
            qsizetype end = start;
            for (; end < target.size() && !(m_rows[end] == target[end]); ++end)
                m_rows[end] = target[end];
            emit dataChanged(index(int(start)), index(int(end - 1)));
            start = end;
        }
    }

    void replaceAll(const QList<Row>& target) {
        if (!m_rows.isEmpty()) {
            beginRemoveRows({}, 0, int(m_rows.size() - 1));
            m_rows.clear();
            endRemoveRows();
        }
        if (!target.isEmpty()) {
            beginInsertRows({}, 0, int(target.size() - 1));
            m_rows = target;
            endInsertRows();
        }
    }

    QList<Row> m_rows;
};
