/*
 * Converts the snapshot to and from JSON through one field table that both directions share.
 */
#include "QueueSnapshot.h"

namespace {

const auto fields =
    std::tuple{Field{"jobs", &QueueSnapshot::jobs}, Field{"library", &QueueSnapshot::library}};

} // namespace

Json toJson(const QueueSnapshot& value) {
    return encodeFields(value, fields);
}
void fromJson(const Json& json, QueueSnapshot& value) {
    decodeFields(json, value, fields);
}
