#pragma once

#include "OutputFormat.h"

#include <QString>
#include <QUuid>

#include <optional>

// The presets section's rules.
namespace PresetRules {

// What a save does: update the preset being edited (the typed name unused), or add a new one
// under the typed name, untrimmed, or the format's title when nothing was typed.
struct Save {
    std::optional<QUuid> update;
    QString name;
    bool operator==(const Save&) const = default;
};
Save saveDecision(const std::optional<QUuid>& editing, const QString& typedName,
                  OutputFormat format);

} // namespace PresetRules
