#pragma once

#include "SyncedListModel.h"

#include <QPointer>
#include <QQmlEngine>
#include <QUuid>

class AppModel;

struct EditorSourceRow {
    QUuid id;
    QString name;
    double duration = 0;
    bool selected = false;

    bool operator==(const EditorSourceRow&) const = default;
};

// The app model's sources as rows for the editor's list, kept in step with it row by row: a
// removed, added or moved source removes, inserts or moves its row, and a changed source or
// selection changes only its row's data.
//
// Roles: sourceId (upper-case id text), name (the original file name), durationText (its
// length as the app writes times), selected (whether it takes part in the next conversion).
class EditorSourceList : public SyncedListModel<EditorSourceRow> {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role { sourceIdRole = Qt::UserRole + 1, nameRole, durationTextRole, selectedRole };

    explicit EditorSourceList(QObject* parent = nullptr);

    // Follows this model from now on; none empties the list.
    void follow(AppModel* app);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void refresh();

    QPointer<AppModel> m_app;
};
