/*
 * Chooses an update whenever an id is given; a name of spaces alone counts as typed.
 */
#include "PresetRules.h"

namespace PresetRules {

Save saveDecision(const std::optional<QUuid>& editing, const QString& typedName,
                  OutputFormat format) {
    if (editing)
        return {editing, QString()};
    return {std::nullopt, typedName.isEmpty() ? formatTitle(format) : typedName};
}

} // namespace PresetRules
