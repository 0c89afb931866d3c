/*
 * Rows come from the m_choices function and are handed to syncRows, at construction and again at
 * each refresh(); lookups and roles then read those rows.
 */
#include "ChoiceListModel.h"

#include <algorithm>

ChoiceListModel::ChoiceListModel(Choices choices, QObject* parent)
    : SyncedListModel(parent), m_choices(std::move(choices)) {
    // Needs m_choices, which the initializer list has already set.
    refresh();
}

void ChoiceListModel::refresh() {
    syncRows(m_choices());
}

int ChoiceListModel::indexOf(const QString& value) const {
    const auto found = std::find_if(rows().cbegin(), rows().cend(),
                                    [&](const Choice& choice) { return choice.id == value; });
    // The distance from the first row is the row number, so a match in the third row gives 2.
    return found == rows().cend() ? -1 : int(found - rows().cbegin());
}

QVariant ChoiceListModel::data(const QModelIndex& index, int role) const {
    const Choice* choice = rowAt(index);
    if (!choice)
        return {};
    switch (role) {
    case valueRole:
        return choice->id;
    case titleRole:
        return choice->title;
    case symbolRole:
        return choice->symbol;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChoiceListModel::roleNames() const {
    return {{valueRole, "value"}, {titleRole, "title"}, {symbolRole, "symbol"}};
}
