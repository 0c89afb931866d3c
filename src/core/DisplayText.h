#pragma once

#include <QString>

// Both follow the interface language (its digits, decimal separator and unit names), read anew on
// every call.

// A duration as "m:ss" below an hour, else "h:mm:ss", from the whole seconds (truncated). Negative,
// non-finite and values of 2^63 seconds or more, which have no whole-second count, give "—".
QString timeText(double seconds);

// A byte count in decimal units (1 KB = 1,000 bytes): below 1 KB the count of bytes ("1 byte",
// "532 bytes"); then the largest unit that keeps the rounded value below 1,000, with no decimals in
// KB, one in MB, two from GB up, trailing zeros dropped ("720 KB", "12.3 MB", "1.5 GB").
QString sizeText(qint64 bytes);
