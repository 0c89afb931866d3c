#include "LibraryItemList.h"

#include "DisplayText.h"
#include "Localization.h"
#include "UuidText.h"

#include <QStringList>

#include <optional>

LibraryItemList::LibraryItemList(QObject* parent) : QAbstractListModel(parent) {
    // Every change of the rows may change the widest detail line.
    const auto note = [this] { emit changed(); };
    connect(this, &QAbstractItemModel::rowsInserted, this, note);
    connect(this, &QAbstractItemModel::rowsRemoved, this, note);
    connect(this, &QAbstractItemModel::rowsMoved, this, note);
    connect(this, &QAbstractItemModel::modelReset, this, note);
    connect(this, &QAbstractItemModel::dataChanged, this, note);
}

void LibraryItemList::update(const QList<LibraryItem>& items) {
    QSet<QUuid> kept;
    for (const LibraryItem& item : items)
        kept.insert(item.id);
    for (qsizetype row = m_items.size() - 1; row >= 0; --row) {
        if (kept.contains(m_items.at(row).id))
            continue;
        beginRemoveRows({}, int(row), int(row));
        m_items.removeAt(row);
        endRemoveRows();
    }
    // What is left are items still shown: each is moved to its new row, new ones are inserted.
    for (qsizetype row = 0; row < items.size(); ++row) {
        const LibraryItem& wanted = items.at(row);
        if (row < m_items.size() && m_items.at(row).id == wanted.id) {
            if (m_items.at(row) != wanted) {
                m_items[row] = wanted;
                emit dataChanged(index(int(row)), index(int(row)));
            }
            continue;
        }
        qsizetype from = row + 1;
        while (from < m_items.size() && m_items.at(from).id != wanted.id)
            ++from;
        if (from < m_items.size()) {
            beginMoveRows({}, int(from), int(from), {}, int(row));
            m_items.move(from, row);
            endMoveRows();
            if (m_items.at(row) != wanted) {
                m_items[row] = wanted;
                emit dataChanged(index(int(row)), index(int(row)));
            }
        } else {
            beginInsertRows({}, int(row), int(row));
            m_items.insert(row, wanted);
            endInsertRows();
        }
    }
}

namespace {

// Beyond this many separate runs of rows, one change of all rows costs the view less.
constexpr qsizetype maxRuns = 32;

// For each row of `longer`, whether `shorter` keeps it: set when `shorter` is `longer` with some
// rows left out and the rest in the same order, and when those rows form few enough runs.
std::optional<QList<bool>> keptRows(const QList<LibraryItem>& longer,
                                    const QList<LibraryItem>& shorter) {
    QList<bool> kept(longer.size(), false);
    qsizetype next = 0;
    qsizetype runs = 0;
    for (qsizetype row = 0; row < longer.size(); ++row) {
        if (next < shorter.size() && longer.at(row).id == shorter.at(next).id) {
            kept[row] = true;
            ++next;
        } else if (row == 0 || kept.at(row - 1)) {
            ++runs;
        }
    }
    if (next < shorter.size() || runs > maxRuns)
        return std::nullopt;
    return kept;
}

QStringList detailParts(const LibraryItem& item) {
    // Each value stays on one line: a detail line too long for its row wraps between values.
    QStringList parts{formatTitle(item.format), timeText(item.duration), sizeText(item.bytes)};
    for (QString& part : parts)
        part.replace(QLatin1Char(' '), QChar(QChar::Nbsp));
    return parts;
}

QString detailLine(const QStringList& parts) {
    return L(QStringLiteral("library.detail")).arg(parts.at(0), parts.at(1), parts.at(2));
}

} // namespace

void LibraryItemList::replace(const QList<LibraryItem>& items) {
    // Typing into the search mostly narrows or widens the rows: only the runs that go or come
    // change, so the view keeps the rows it shows.
    if (const std::optional<QList<bool>> kept = keptRows(m_items, items)) {
        removeRunsExcept(*kept);
    } else if (const std::optional<QList<bool>> old = keptRows(items, m_items)) {
        insertRunsExcept(items, *old);
    } else {
        // Every row out, then the new ones in: a view hears of each change as rows going and
        // coming, as with every other change.
        if (!m_items.isEmpty()) {
            beginRemoveRows({}, 0, int(m_items.size()) - 1);
            m_items.clear();
            endRemoveRows();
        }
        if (!items.isEmpty()) {
            beginInsertRows({}, 0, int(items.size()) - 1);
            m_items = items;
            endInsertRows();
        }
        return;
    }
    for (qsizetype row = 0; row < items.size(); ++row) {
        if (m_items.at(row) != items.at(row)) {
            m_items[row] = items.at(row);
            emit dataChanged(index(int(row)), index(int(row)));
        }
    }
}

void LibraryItemList::removeRunsExcept(const QList<bool>& kept) {
    for (qsizetype end = kept.size(); end > 0;) {
        if (kept.at(end - 1)) {
            --end;
            continue;
        }
        qsizetype start = end - 1;
        while (start > 0 && !kept.at(start - 1))
            --start;
        beginRemoveRows({}, int(start), int(end - 1));
        m_items.remove(start, end - start);
        endRemoveRows();
        end = start;
    }
}

void LibraryItemList::insertRunsExcept(const QList<LibraryItem>& items, const QList<bool>& old) {
    for (qsizetype start = 0; start < items.size();) {
        if (old.at(start)) {
            ++start;
            continue;
        }
        qsizetype end = start + 1;
        while (end < items.size() && !old.at(end))
            ++end;
        beginInsertRows({}, int(start), int(end - 1));
        m_items = m_items.first(start) + items.sliced(start, end - start) + m_items.sliced(start);
        endInsertRows();
        start = end;
    }
}

void LibraryItemList::setMarks(bool selecting, const QSet<QUuid>& selection) {
    if (selecting == m_selecting && selection == m_selection)
        return;
    m_selecting = selecting;
    m_selection = selection;
    changeAll({SymbolRole});
}

void LibraryItemList::refreshTexts() {
    changeAll({DetailRole});
}

void LibraryItemList::changeAll(const QList<int>& roles) {
    if (!m_items.isEmpty())
        emit dataChanged(index(0), index(int(m_items.size()) - 1), roles);
}

QString LibraryItemList::symbol(const LibraryItem& item) const {
    if (!m_selecting)
        return QStringLiteral("waveform");
    return m_selection.contains(item.id) ? QStringLiteral("checkmark.circle.fill")
                                         : QStringLiteral("circle");
}

QString LibraryItemList::widestDetail() const {
    QStringList widest(3);
    for (const LibraryItem& item : m_items) {
        const QStringList parts = detailParts(item);
        for (qsizetype part = 0; part < parts.size(); ++part) {
            if (parts.at(part).size() > widest.at(part).size())
                widest[part] = parts.at(part);
        }
    }
    return detailLine(widest);
}

int LibraryItemList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant LibraryItemList::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LibraryItem& item = m_items.at(index.row());
    switch (role) {
    case IdRole:
        return uuidText(item.id);
    case TitleRole:
        return item.title;
    case DetailRole:
        return detailLine(detailParts(item));
    case SymbolRole:
        return symbol(item);
    default:
        return {};
    }
}

QHash<int, QByteArray> LibraryItemList::roleNames() const {
    return {
        {IdRole, "itemId"}, {TitleRole, "title"}, {DetailRole, "detail"}, {SymbolRole, "symbol"}};
}
