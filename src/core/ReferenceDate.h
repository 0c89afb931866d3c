#pragma once

#include <QDateTime>

// Stored dates are seconds since 2001-01-01 00:00:00 UTC, fractions kept.
namespace ReferenceDate {

constexpr qint64 unixOffsetSeconds = 978307200;

inline double fromDateTime(const QDateTime& time) {
    return double(time.toMSecsSinceEpoch()) / 1000.0 - double(unixOffsetSeconds);
}

inline double now() {
    return fromDateTime(QDateTime::currentDateTimeUtc());
}

} // namespace ReferenceDate
