/*
 * Gives MediaSource its JSON form and its equality from the same field table, so a member added to
 * the struct needs a row here for both.
 */
#include "MediaSource.h"

namespace {

// Only "importToken" may be missing from a document. Texts such as "originalName" compare by
// canonical equivalence, while "tracks" and "tags" use the equality of their own types.
const auto fields = std::tuple{Field{"id", &MediaSource::id},
                               Field{"relativePath", &MediaSource::relativePath},
                               Field{"originalName", &MediaSource::originalName},
                               Field{"duration", &MediaSource::duration},
                               Field{"bytes", &MediaSource::bytes},
                               Field{"tracks", &MediaSource::tracks},
                               Field{"tags", &MediaSource::tags},
                               Field{"isOpus", &MediaSource::isOpus},
                               Field{"importToken", &MediaSource::importToken}};

} // namespace

bool MediaSource::operator==(const MediaSource& other) const {
    return fieldsEqual(*this, other, fields);
}

Json toJson(const MediaSource& value) {
    return encodeFields(value, fields);
}
void fromJson(const Json& json, MediaSource& value) {
    decodeFields(json, value, fields);
}
