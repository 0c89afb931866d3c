#pragma once

#include "LibraryItem.h"
#include "SyncedListModel.h"

#include <QQmlEngine>
#include <QSet>
#include <QUuid>

// The library screen's shown items, one row each, for the list and the grid. A change of the
// library, the search or the order reaches the view as the runs of rows it removes, moves,
// inserts or changes, so the view keeps its place and its rows.
class LibraryItemList : public SyncedListModel<LibraryItem> {
    Q_OBJECT
    QML_ANONYMOUS
    // A detail line of the longest format, duration and size among the rows: the room every
    // row's detail line fits in.
    Q_PROPERTY(QString widestDetail READ widestDetail NOTIFY changed)

public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, DetailRole, SymbolRole };

    explicit LibraryItemList(QObject* parent = nullptr);

    const QList<LibraryItem>& items() const { return rows(); }
    QString widestDetail() const;

    // Makes the rows those items, in that order.
    void update(const QList<LibraryItem>& items) { syncRows(items); }
    // The symbols of select mode: each row's check mark follows the selection.
    void setMarks(bool selecting, const QSet<QUuid>& selection);
    // The detail lines again, in the interface language.
    void refreshTexts();

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void changed();

private:
    QString symbol(const LibraryItem& item) const;
    void changeAll(const QList<int>& roles);

    bool m_selecting = false;
    QSet<QUuid> m_selection;
};
