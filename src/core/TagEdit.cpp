/*
 * Compares tag edits and converts them to and from JSON, with one field table behind all three
 * operations.
 */
#include "TagEdit.h"

namespace {

const auto fields = std::tuple{Field{"mode", &TagEdit::mode}, Field{"value", &TagEdit::value}};

} // namespace

bool TagEdit::operator==(const TagEdit& other) const {
    return fieldsEqual(*this, other, fields);
}

Json toJson(const TagEdit& value) {
    return encodeFields(value, fields);
}
void fromJson(const Json& json, TagEdit& value) {
    decodeFields(json, value, fields);
}
