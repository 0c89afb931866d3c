#pragma once

#include "SavedPreset.h"
#include "SyncedListModel.h"

#include <QList>
#include <QQmlEngine>
#include <QString>

#include <functional>

struct PresetRow {
    // A saved preset's upper-case id text, or a built-in profile's id.
    QString id;
    QString name;
    QString summary;
    bool favorite = false;

    bool operator==(const PresetRow&) const = default;
};

// Presets as the presets screen lists them, read from a function: each refresh brings the rows to
// what it gives one row at a time, so a saved, renamed, marked or deleted preset or a change of
// the interface language changes only the rows it touches.
//
// Roles: presetId, name (as stored, or a profile's label), summary (the recipe in one line, in
// the interface language), favorite.
class PresetListModel : public SyncedListModel<PresetRow> {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role { presetIdRole = Qt::UserRole + 1, nameRole, summaryRole, favoriteRole };
    using Rows = std::function<QList<PresetRow>()>;

    explicit PresetListModel(Rows rows, QObject* parent = nullptr);

    // Saved presets as rows, in the order given.
    static QList<PresetRow> savedRows(const QList<SavedPreset>& presets);

    void refresh();

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    Rows m_rows;
};
