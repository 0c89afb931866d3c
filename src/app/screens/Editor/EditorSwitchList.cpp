/*
 * Serves each switch's id, title and state by role from the rows last passed to update(), and an
 * empty value for an index without a row or an unknown role.
 */
#include "EditorSwitchList.h"

QVariant EditorSwitchList::data(const QModelIndex& index, int role) const {
    const EditorSwitchRow* row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case switchIdRole:
        return row->id;
    case titleRole:
        return row->title;
    case chosenRole:
        return row->chosen;
    default:
        return {};
    }
}

QHash<int, QByteArray> EditorSwitchList::roleNames() const {
    return {{switchIdRole, "switchId"}, {titleRole, "title"}, {chosenRole, "chosen"}};
}
