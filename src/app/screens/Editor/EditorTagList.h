#pragma once

#include "SyncedListModel.h"

#include <QQmlEngine>

struct EditorTagRow {
    QString id;
    QString label;
    int mode = 0;
    QString value;

    bool operator==(const EditorTagRow&) const = default;
};

// The metadata section's tag rows. The keys are fixed, so a changed edit changes only its row's
// data: the row and its field stay, with the keyboard focus in it.
//
// Roles: key (the tag's key), label (its name in the interface language), mode (an index into the
// section's mode texts), value (the typed text).
class EditorTagList : public SyncedListModel<EditorTagRow> {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role { keyRole = Qt::UserRole + 1, labelRole, modeRole, valueRole };

    using SyncedListModel::SyncedListModel;

    void update(const QList<EditorTagRow>& rows) { syncRows(rows); }

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};
