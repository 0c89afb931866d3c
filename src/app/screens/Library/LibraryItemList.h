#pragma once

#include "LibraryItem.h"

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QSet>
#include <QUuid>
#include <QVariantMap>

// The library screen's shown items, one row each, for the list and the grid. A change of the
// library reaches the view row by row (an inserted, removed, moved or changed row), so the view
// keeps its place; a new search or order changes the runs of rows it adds or leaves out, or else
// replaces the rows at once.
class LibraryItemList : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY changed)
    // Counts every change of the rows, for bindings that read rows through `entry`.
    Q_PROPERTY(int changes READ changes NOTIFY changed)

public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, DetailRole, SymbolRole };

    explicit LibraryItemList(QObject* parent = nullptr);

    const QList<LibraryItem>& items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    int changes() const { return m_changes; }

    // Makes the rows those items, in that order, through the fewest row changes it finds.
    void update(const QList<LibraryItem>& items);
    // Makes the rows those items: where they are the rows with some left out, or with some
    // added, in the same order, only those runs of rows change; otherwise all rows go out, then
    // all come in.
    void replace(const QList<LibraryItem>& items);
    // The symbols of select mode: each row's check mark follows the selection.
    void setMarks(bool selecting, const QSet<QUuid>& selection);
    // The detail lines again, in the interface language.
    void refreshTexts();

    // The roles of the row by name; an empty map past the rows. `changes` is taken only so that a
    // binding reads the row again after every change.
    Q_INVOKABLE QVariantMap entry(int row, int changes) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void changed();

private:
    void removeRunsExcept(const QList<bool>& kept);
    void insertRunsExcept(const QList<LibraryItem>& items, const QList<bool>& old);
    QString symbol(const LibraryItem& item) const;
    void changeAll(const QList<int>& roles);

    QList<LibraryItem> m_items;
    bool m_selecting = false;
    QSet<QUuid> m_selection;
    int m_changes = 0;
};
