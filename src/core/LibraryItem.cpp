/*
 * Gives LibraryItem its JSON form through one field table that both directions share; equality
 * does not use it but compares members exactly.
 */
#include "LibraryItem.h"

namespace {

// A member missing from this table is lost on saving. Renaming an entry makes existing documents
// fail with "missing member", except for "loudness", which would merely read as empty.
const auto fields = std::tuple{Field{"id", &LibraryItem::id},
                               Field{"fileName", &LibraryItem::fileName},
                               Field{"title", &LibraryItem::title},
                               Field{"format", &LibraryItem::format},
                               Field{"duration", &LibraryItem::duration},
                               Field{"bytes", &LibraryItem::bytes},
                               Field{"sampleRate", &LibraryItem::sampleRate},
                               Field{"channels", &LibraryItem::channels},
                               Field{"createdAt", &LibraryItem::createdAt},
                               Field{"exported", &LibraryItem::exported},
                               Field{"loudness", &LibraryItem::loudness}};

} // namespace

Json toJson(const LibraryItem& value) {
    return encodeFields(value, fields);
}
void fromJson(const Json& json, LibraryItem& value) {
    decodeFields(json, value, fields);
}
