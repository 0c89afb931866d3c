/*
 * Builds one row per source of the followed app model and serves the rows to a view by role. Any
 * change of the sources or the selection rebuilds the full target list, and the base class's
 * syncRows() brings the held rows in line with it.
 */
#include "EditorSourceList.h"

#include "AppModel.h"
#include "DisplayText.h"
#include "UuidText.h"

EditorSourceList::EditorSourceList(QObject* parent) : SyncedListModel(parent) {}

void EditorSourceList::follow(AppModel* app) {
    // There is no early return for the same app, so dropping the old connections first is what
    // prevents double refreshes.
    if (m_app)
        disconnect(m_app, nullptr, this, nullptr);
    m_app = app;
    if (app) {
        connect(app, &AppModel::sourcesChanged, this, &EditorSourceList::refresh);
        connect(app, &AppModel::selectedIDsChanged, this, &EditorSourceList::refresh);
    }
    refresh();
}

void EditorSourceList::refresh() {
    QList<EditorSourceRow> target;
    if (m_app) {
        const QSet<QUuid> selected = m_app->selectedIDs();
        for (const MediaSource& source : m_app->sources())
            target.append(
                {source.id, source.originalName, source.duration, selected.contains(source.id)});
    }
    // Reached without an app as well: the target is then empty, which clears the list.
    syncRows(target);
}

QVariant EditorSourceList::data(const QModelIndex& index, int role) const {
    const EditorSourceRow* row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case sourceIdRole:
        return uuidText(row->id);
    case nameRole:
        return row->name;
    case durationTextRole:
        // Formatted on reading, so the row keeps plain seconds and its comparison does not depend
        // on the text.
        return timeText(row->duration);
    case selectedRole:
        return row->selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> EditorSourceList::roleNames() const {
    return {{sourceIdRole, "sourceId"},
            {nameRole, "name"},
            {durationTextRole, "durationText"},
            {selectedRole, "selected"}};
}
