/*
 * Answers the view's row lookups by role; an index for which rowAt() finds no row, or a role
 * outside the four, gives an invalid QVariant.
 */
#include "EditorTagList.h"

QVariant EditorTagList::data(const QModelIndex& index, int role) const {
    const EditorTagRow* row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case keyRole:
        return row->id;
    case labelRole:
        return row->label;
    case modeRole:
        return row->mode;
    case valueRole:
        return row->value;
    default:
        return {};
    }
}

QHash<int, QByteArray> EditorTagList::roleNames() const {
    return {{keyRole, "key"}, {labelRole, "label"}, {modeRole, "mode"}, {valueRole, "value"}};
}
