/*
 * Compares, writes and reads a track's description through one shared field table, so the three
 * cover the same members.
 */
#include "AudioTrackInfo.h"

namespace {

// A member added to the struct needs an entry here, or comparison and JSON both pass over it.
const auto fields = std::tuple{Field{"id", &AudioTrackInfo::id},
                               Field{"codec", &AudioTrackInfo::codec},
                               Field{"language", &AudioTrackInfo::language},
                               Field{"sampleRate", &AudioTrackInfo::sampleRate},
                               Field{"channels", &AudioTrackInfo::channels},
                               Field{"duration", &AudioTrackInfo::duration}};

} // namespace

bool AudioTrackInfo::operator==(const AudioTrackInfo& other) const {
    return fieldsEqual(*this, other, fields);
}

Json toJson(const AudioTrackInfo& value) {
    return encodeFields(value, fields);
}
void fromJson(const Json& json, AudioTrackInfo& value) {
    decodeFields(json, value, fields);
}
