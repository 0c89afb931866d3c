/*
 * Turns seconds into microsecond bounds and checks them against a track. Conversion does not
 * throw: a bad bound becomes -1, which validate() later refuses.
 */
#include "AudioRange.h"

#include "AudioError.h"

#include <cmath>

namespace {

const auto fields = std::tuple{Field{"start", &AudioRange::start}, Field{"end", &AudioRange::end}};

qint64 microseconds(double seconds) {
    // Negated so that NaN, which fails every comparison, also gives -1; 1.25 s gives 1250000.
    if (!(seconds >= 0) || seconds > AudioRange::longestSeconds)
        return -1;
    return qint64(std::round(seconds * 1e6)); // std::round takes halves away from zero
}

} // namespace

AudioRange AudioRange::fromSeconds(double start, double end) {
    return AudioRange{microseconds(start), microseconds(end)};
}

double AudioRange::duration() const {
    qint64 difference = 0;
    if (!__builtin_sub_overflow(end, start, &difference))
        return double(difference) / 1e6;
    // Only extreme stored bounds get here: their difference leaves int64 but not a double's range.
    return (double(end) - double(start)) / 1e6;
}

void AudioRange::validate(double trackDuration) const {
    // The 10 us of slack absorbs rounding: on a 180 s track an end of 180.000005 s passes and
    // 180.1 s fails. An empty range fails too.
    if (!(start >= 0 && start < end && endSeconds() <= trackDuration + 0.00001))
        throw AudioError(AudioError::Code::invalidRange);
}

bool AudioRange::operator==(const AudioRange& other) const {
    return fieldsEqual(*this, other, fields);
}

Json toJson(const AudioRange& value) {
    return encodeFields(value, fields);
}
void fromJson(const Json& json, AudioRange& value) {
    decodeFields(json, value, fields);
}
