#pragma once

#include "SavedPreset.h"
#include "SyncedListModel.h"

#include <QList>
#include <QPointer>
#include <QQmlEngine>
#include <QUuid>

class BatchCoordinator;

struct PresetRow {
    QUuid id;
    QString name;
    QString summary;
    bool favorite = false;

    bool operator==(const PresetRow&) const = default;
};

// The coordinator's saved presets as the presets screen lists them, favourites first with each
// group in the stored order, or as the editor lists them, in the stored order. The stored list is
// never reordered; rows follow it one at a time.
//
// Roles: presetId (upper-case id text), name (as stored), summary (the recipe in one line, in the
// interface language), favorite.
class PresetListModel : public SyncedListModel<PresetRow> {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role { presetIdRole = Qt::UserRole + 1, nameRole, summaryRole, favoriteRole };

    enum class Order { favoritesFirst, stored };

    explicit PresetListModel(QObject* parent = nullptr);

    // Favourites first, the stored order kept within each group.
    static QList<SavedPreset> displayOrder(QList<SavedPreset> presets);

    // Follows this coordinator's presets from now on, in that order.
    void follow(BatchCoordinator* batch, Order order = Order::favoritesFirst);
    // Reads the summaries again, after a change of the interface language.
    void refresh();

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QPointer<BatchCoordinator> m_batch;
    Order m_order = Order::favoritesFirst;
};
