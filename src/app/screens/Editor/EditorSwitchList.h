#pragma once

#include "SyncedListModel.h"

#include <QQmlEngine>

struct EditorSwitchRow {
    QString id;
    QString title;
    bool chosen = false;

    bool operator==(const EditorSwitchRow&) const = default;
};

// A list of switches whose choices come and go with the recipe (the extra tracks and the extra
// formats): a switch that stays keeps its row, with the keyboard focus on it.
//
// Roles: switchId (what the switch stands for, as text), title, chosen (whether it is on).
class EditorSwitchList : public SyncedListModel<EditorSwitchRow> {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role { switchIdRole = Qt::UserRole + 1, titleRole, chosenRole };

    using SyncedListModel::SyncedListModel;

    void update(const QList<EditorSwitchRow>& rows) { syncRows(rows); }

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};
