/*
 * Maps the two optional loudness figures to JSON; one that is empty is left out of the object and
 * reads back as empty.
 */
#include "LoudnessReading.h"

namespace {

const auto fields = std::tuple{Field{"integratedLUFS", &LoudnessReading::integratedLUFS},
                               Field{"truePeakDB", &LoudnessReading::truePeakDB}};

} // namespace

Json toJson(const LoudnessReading& value) {
    return encodeFields(value, fields);
}
void fromJson(const Json& json, LoudnessReading& value) {
    decodeFields(json, value, fields);
}
