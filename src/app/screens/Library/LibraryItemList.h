#pragma once

#include "LibraryItem.h"

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QSet>
#include <QUuid>

// The library screen's shown items, one row each, for the list and the grid. A change of the
// library reaches the view row by row (an inserted, removed, moved or changed row), so the view
// keeps its place; a new search or order changes the runs of rows it adds or leaves out, or else
// replaces the rows at once.
class LibraryItemList : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    // A detail line of the longest format, duration and size among the rows: the room every
    // row's detail line fits in.
    Q_PROPERTY(QString widestDetail READ widestDetail NOTIFY changed)

public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, DetailRole, SymbolRole };

    explicit LibraryItemList(QObject* parent = nullptr);

    const QList<LibraryItem>& items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    QString widestDetail() const;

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
};
