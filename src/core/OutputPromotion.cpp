/*
 * Defines the JSON form of a journal record; "fromLibrary" alone may be absent, and the nested
 * item is written through its own toJson.
 */
#include "OutputPromotion.h"

namespace {

const auto fields = std::tuple{
    Field{"item", &OutputPromotion::item}, Field{"temporaryName", &OutputPromotion::temporaryName},
    Field{"sha256", &OutputPromotion::sha256}, Field{"fromLibrary", &OutputPromotion::fromLibrary}};

} // namespace

Json toJson(const OutputPromotion& value) {
    return encodeFields(value, fields);
}
void fromJson(const Json& json, OutputPromotion& value) {
    decodeFields(json, value, fields);
}
