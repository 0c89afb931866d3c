#include "PresetRules.h"

#include <algorithm>

namespace PresetRules {

Save saveDecision(const std::optional<QUuid>& editing, const QString& typedName,
                  OutputFormat format) {
    if (editing)
        return {editing, QString()};
    return {std::nullopt, typedName.isEmpty() ? formatTitle(format) : typedName};
}

std::optional<QUuid> editingAfter(const std::optional<QUuid>& editing,
                                  const QList<SavedPreset>& presets) {
    if (!editing)
        return std::nullopt;
    const bool kept = std::any_of(presets.cbegin(), presets.cend(),
                                  [&](const SavedPreset& preset) { return preset.id == *editing; });
    return kept ? editing : std::nullopt;
}

} // namespace PresetRules
