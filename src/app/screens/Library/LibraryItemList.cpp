/*
 * Turns library items into row texts and a selection symbol, built anew at each data() call. Row
 * changes, and the dataChanged that setMarks and refreshTexts raise through changeAll, all lead to
 * changed(), after which widestDetail may give another line.
 */
#include "LibraryItemList.h"

#include "DisplayText.h"
#include "Localization.h"
#include "UuidText.h"

#include <QStringList>

LibraryItemList::LibraryItemList(QObject* parent) : SyncedListModel(parent) {
    // Every change of the rows may change the widest detail line.
    const auto note = [this] { emit changed(); };
    connect(this, &QAbstractItemModel::rowsInserted, this, note);
    connect(this, &QAbstractItemModel::rowsRemoved, this, note);
    connect(this, &QAbstractItemModel::rowsMoved, this, note);
    connect(this, &QAbstractItemModel::modelReset, this, note);
    connect(this, &QAbstractItemModel::dataChanged, this, note);
}

namespace {

QStringList detailParts(const LibraryItem& item) {
    // Each value stays on one line: a detail line too long for its row wraps between values.
    QStringList parts{formatTitle(item.format), timeText(item.duration), sizeText(item.bytes)};
    for (QString& part : parts)
        part.replace(QLatin1Char(' '), QChar(QChar::Nbsp));
    return parts;
}

QString detailLine(const QStringList& parts) {
    // One arg call fills all three places, so a percent sign inside a value is never taken for a
    // placeholder.
    return L(QStringLiteral("library.detail")).arg(parts.at(0), parts.at(1), parts.at(2));
}

} // namespace

void LibraryItemList::setMarks(bool selecting, const QSet<QUuid>& selection) {
    // Equal marks end here, otherwise every row would be announced again, and changed() with it.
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
    // An empty list has no first or last row to name, so it announces nothing.
    if (!rows().isEmpty())
        emit dataChanged(index(0), index(int(rows().size()) - 1), roles);
}

QString LibraryItemList::symbol(const LibraryItem& item) const {
    if (!m_selecting)
        return QStringLiteral("waveform");
    return m_selection.contains(item.id) ? QStringLiteral("checkmark.circle.fill")
                                         : QStringLiteral("circle");
}

QString LibraryItemList::widestDetail() const {
    // Each place keeps its own longest value, so the line may match no single item: lengths 3, 4,
    // 6 and 4, 5, 5 give 4, 5, 6. Length is counted in characters, not drawn width, and the first
    // of equals stays. Without rows all three values are empty.
    QStringList widest(3);
    for (const LibraryItem& item : rows()) {
        const QStringList parts = detailParts(item);
        for (qsizetype part = 0; part < parts.size(); ++part) {
            if (parts.at(part).size() > widest.at(part).size())
                widest[part] = parts.at(part);
        }
    }
    return detailLine(widest);
}

QVariant LibraryItemList::data(const QModelIndex& index, int role) const {
    const LibraryItem* item = rowAt(index);
    if (!item)
        return {};
    switch (role) {
    case IdRole:
        return uuidText(item->id);
    case TitleRole:
        return item->title;
    case DetailRole:
        return detailLine(detailParts(*item));
    case SymbolRole:
        return symbol(*item);
    default:
        return {};
    }
}

QHash<int, QByteArray> LibraryItemList::roleNames() const {
    return {
        {IdRole, "itemId"}, {TitleRole, "title"}, {DetailRole, "detail"}, {SymbolRole, "symbol"}};
}
