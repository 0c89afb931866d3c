/*
 * Writes jobs to JSON and reads them back through one field table, so both directions use the same
 * names and members.
 */
#include "ConversionJob.h"

namespace {

// A new member needs an entry here to be stored; renaming a quoted key changes the stored form.
const auto fields = std::tuple{Field{"id", &ConversionJob::id},
                               Field{"sources", &ConversionJob::sources},
                               Field{"recipe", &ConversionJob::recipe},
                               Field{"state", &ConversionJob::state},
                               Field{"outputID", &ConversionJob::outputID},
                               Field{"errorCode", &ConversionJob::errorCode},
                               Field{"createdAt", &ConversionJob::createdAt}};

} // namespace

Json toJson(const ConversionJob& value) {
    return encodeFields(value, fields);
}
void fromJson(const Json& json, ConversionJob& value) {
    decodeFields(json, value, fields);
}
