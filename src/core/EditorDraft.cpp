/*
 * Converts an editor draft to and from JSON. One table of names and member pointers serves both
 * directions, keeping them in step.
 */
#include "EditorDraft.h"

namespace {

const auto fields = std::tuple{
    Field{"sources", &EditorDraft::sources}, Field{"selectedIDs", &EditorDraft::selectedIDs},
    Field{"recipe", &EditorDraft::recipe}, Field{"merge", &EditorDraft::merge}};

} // namespace

Json toJson(const EditorDraft& value) {
    return encodeFields(value, fields);
}
void fromJson(const Json& json, EditorDraft& value) {
    decodeFields(json, value, fields);
}
