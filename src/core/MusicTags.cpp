/*
 * Stores and compares music tags through one field table. All six texts must be present in a
 * document, though they may be empty, and comparison ignores differences in Unicode composition.
 */
#include "MusicTags.h"

namespace {

const auto fields =
    std::tuple{Field{"title", &MusicTags::title}, Field{"artist", &MusicTags::artist},
               Field{"album", &MusicTags::album}, Field{"year", &MusicTags::year},
               Field{"genre", &MusicTags::genre}, Field{"track", &MusicTags::track}};

} // namespace

bool MusicTags::operator==(const MusicTags& other) const {
    return fieldsEqual(*this, other, fields);
}

Json toJson(const MusicTags& value) {
    return encodeFields(value, fields);
}
void fromJson(const Json& json, MusicTags& value) {
    decodeFields(json, value, fields);
}
