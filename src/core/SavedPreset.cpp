/*
 * Converts presets to and from JSON; both directions share one field table, so a new member must
 * be added there.
 */
#include "SavedPreset.h"

namespace {

const auto fields =
    std::tuple{Field{"id", &SavedPreset::id}, Field{"name", &SavedPreset::name},
               Field{"recipe", &SavedPreset::recipe}, Field{"favorite", &SavedPreset::favorite}};

} // namespace

Json toJson(const SavedPreset& value) {
    return encodeFields(value, fields);
}
void fromJson(const Json& json, SavedPreset& value) {
    decodeFields(json, value, fields);
}
