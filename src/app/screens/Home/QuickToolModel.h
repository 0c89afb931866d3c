#pragma once

#include "OutputFormat.h"

#include <QAbstractListModel>
#include <QQmlEngine>

#include <optional>

// The home screen's one-tap tools, in grid order: each presets the output format (the small-file
// tool also the bit rate) before the user picks files or returns to the edit.
class QuickToolModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role { KeyRole = Qt::UserRole + 1, SymbolRole };

    struct Tool {
        // The title's text key, which also names the tool.
        QString key;
        QString symbol;
        OutputFormat format;
        std::optional<qint64> bitrate;
    };

    using QAbstractListModel::QAbstractListModel;

    static const QList<Tool>& tools();
    // The tool of that key; nullopt when no tool has it.
    static std::optional<Tool> tool(const QString& key);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};
