#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>

#include <algorithm>
#include <optional>
#include <type_traits>
#include <utility>

// A list model over rows that carry an `id`, brought to a new list by few separate row changes:
// runs of rows whose id is gone are removed, as few of the others as can be moved into place,
// runs of new ones inserted and changed ones announced, so that views keep their delegates, focus
// and open menus through a sort, a search or an edit. A change that would take more steps than a
// view handles cheaply, or a list naming an id twice, takes all rows out and puts the new ones in.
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
    // `last` out; `move` moves row `first` to stand before row `last` (Qt's destination);
    // `insert` puts the target's rows from `source` on in as rows `first` to `last`.
    struct Step {
        enum Kind { remove, move, insert } kind;
        qsizetype first;
        qsizetype last;
        qsizetype source = 0;
    };

    // The steps that turn the rows into `target`: none when it takes more than `maxSteps`, or
    // when the target names an id twice. The kept rows of one longest run already in the
    // target's order stay; every other kept row moves once.
    std::optional<QList<Step>> plan(const QList<Row>& target) const {
        QHash<Id, qsizetype> place;
        place.reserve(target.size());
        for (qsizetype row = 0; row < target.size(); ++row) {
            if (place.contains(target[row].id))
                return std::nullopt;
            place.insert(target[row].id, row);
        }
        QList<Step> steps;
        QList<Id> ids;
        QList<qsizetype> wantedAt;
        // A row whose id an earlier row already has goes too.
        QList<bool> kept(target.size(), false);
        for (qsizetype row = 0; row < m_rows.size(); ++row) {
            const auto wanted = place.constFind(m_rows[row].id);
            if (wanted != place.cend() && !std::exchange(kept[*wanted], true)) {
                ids.append(wanted.key());
                wantedAt.append(*wanted);
            } else if (!steps.isEmpty() && steps.last().last == row - 1) {
                steps.last().last = row;
            } else if (steps.append({Step::remove, row, row}); steps.size() > maxSteps) {
                return std::nullopt;
            }
        }
        // The last run first, so that each removal finds the rows where they were.
        std::reverse(steps.begin(), steps.end());

        enum Kind : char { fresh, stays, moves };
        QList<Kind> kinds(target.size(), fresh);
        const QList<bool> inRun = longestIncreasing(wantedAt);
        for (qsizetype row = 0; row < ids.size(); ++row)
            kinds[wantedAt[row]] = inRun[row] ? stays : moves;
        // `ids` follows the steps. Each row that does not stay goes right after the row before
        // it in the target: the rows placed so far and those that stay are then in the
        // target's order, and once all are placed the rows are the target's.
        const auto after = [&](qsizetype row) {
            return row == 0 ? 0 : ids.indexOf(target[row - 1].id) + 1;
        };
        for (qsizetype row = 0; row < target.size();) {
            if (kinds[row] == stays) {
                ++row;
            } else if (kinds[row] == moves) {
                const qsizetype from = ids.indexOf(target[row].id);
                const qsizetype to = after(row);
                if (from != to && from + 1 != to) {
                    if (steps.append({Step::move, from, to}); steps.size() > maxSteps)
                        return std::nullopt;
                    ids.move(from, from < to ? to - 1 : to);
                }
                ++row;
            } else {
                qsizetype end = row + 1;
                while (end < target.size() && kinds[end] == fresh)
                    ++end;
                const qsizetype to = after(row);
                if (steps.append({Step::insert, to, to + end - row - 1, row});
                    steps.size() > maxSteps)
                    return std::nullopt;
                QList<Id> added;
                for (qsizetype at = row; at < end; ++at)
                    added.append(target[at].id);
                ids = ids.first(to) + added + ids.sliced(to);
                row = end;
            }
        }
        return steps;
    }

    // For distinct numbers: which of them form one longest run that increases. Read from the
    // back, so that of runs of one length the one that starts earliest wins: a row taken up
    // moves, not the rows it passes, as where each row is moved to by hand.
    static QList<bool> longestIncreasing(const QList<qsizetype>& values) {
        // For each length, the start of the run of that length with the largest first value.
        QList<qsizetype> starts;
        QList<qsizetype> next(values.size(), -1);
        for (qsizetype at = values.size() - 1; at >= 0; --at) {
            const auto start = std::lower_bound(
                starts.begin(), starts.end(), values[at],
                [&](qsizetype index, qsizetype value) { return values[index] > value; });
            if (start != starts.begin())
                next[at] = *(start - 1);
            if (start == starts.end())
                starts.append(at);
            else
                *start = at;
        }
        QList<bool> inRun(values.size(), false);
        for (qsizetype at = starts.isEmpty() ? -1 : starts.last(); at >= 0; at = next[at])
            inRun[at] = true;
        return inRun;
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
            m_rows.move(step.first, step.first < step.last ? step.last - 1 : step.last);
            endMoveRows();
            break;
        case Step::insert:
            beginInsertRows({}, int(step.first), int(step.last));
            m_rows.insert(step.first, step.last - step.first + 1, Row());
            std::copy(target.cbegin() + step.source,
                      target.cbegin() + step.source + step.last - step.first + 1,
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
