/*
 * Serves one fixed table of presets in two ways: as rows for a view, in table order, and by key
 * for code that applies a preset and needs the format and bit rate, which no role exposes.
 */
#include "QuickToolModel.h"

const QList<QuickToolModel::Tool>& QuickToolModel::tools() {
    // Built on the first call and never changed afterwards, so references to it stay good and no
    // row signals are needed.
    static const QList<Tool> table{
        {QStringLiteral("video.mp3"), QStringLiteral("film"), OutputFormat::mp3, std::nullopt},
        {QStringLiteral("audio.small"), QStringLiteral("arrow.down.right.and.arrow.up.left"),
         OutputFormat::m4a, 96},
        {QStringLiteral("audio.trim"), QStringLiteral("scissors"), OutputFormat::mp3, std::nullopt},
        {QStringLiteral("audio.wav"), QStringLiteral("waveform.path"), OutputFormat::wav,
         std::nullopt},
    };
    return table;
}

std::optional<QuickToolModel::Tool> QuickToolModel::tool(const QString& key) {
    for (const Tool& tool : tools()) {
        if (tool.key == key)
            return tool;
    }
    return std::nullopt;
}

int QuickToolModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(tools().size());
}

QVariant QuickToolModel::data(const QModelIndex& index, int role) const {
    // Keeps at() below from being reached with a row outside the table.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Tool& tool = tools().at(index.row());
    switch (role) {
    case KeyRole:
        return tool.key;
    case SymbolRole:
        return tool.symbol;
    default:
        return {};
    }
}

QHash<int, QByteArray> QuickToolModel::roleNames() const {
    return {{KeyRole, "key"}, {SymbolRole, "symbol"}};
}
