/*
 * Finds the role's number by name, then reads column 0 of each top-level row as text.
 */
#include "ModelColumn.h"

QStringList modelColumn(const QAbstractItemModel& model, const QByteArray& role) {
    const int key = model.roleNames().key(role, -1);
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values.append(model.data(model.index(row, 0), key).toString());
    return values;
}
