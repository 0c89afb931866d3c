/*
 * Converts the stored peaks to and from JSON, both ways through one field table.
 */
#include "WaveformCache.h"

namespace {

const auto fields = std::tuple{Field{"levels", &WaveformCache::levels}};

} // namespace

Json toJson(const WaveformCache& value) {
    return encodeFields(value, fields);
}
void fromJson(const Json& json, WaveformCache& value) {
    decodeFields(json, value, fields);
}
