/*
 * Turns a duration or a byte count into text with the interface language's digits and separators.
 * Both functions fetch the locale afresh, reduce the number to the parts to show and format those;
 * nothing is kept between calls.
 */
#include "DisplayText.h"

#include "Localization.h"

#include <array>
#include <cmath>

QString timeText(double seconds) {
    constexpr double firstBeyondInt64 = 9223372036854775808.0; // 2^63
    // Written as a negated comparison so that NaN, which fails every comparison, is caught too.
    // The upper bound has to be tested before the cast, since converting a double that long long
    // cannot hold is undefined.
    if (!(seconds >= 0) || seconds >= firstBeyondInt64)
        return QStringLiteral("\u2014");
    const auto s = static_cast<long long>(seconds);
    QLocale locale = interfaceLocale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const auto twoDigits = [&](long long value) {
        const QString digits = locale.toString(value);
        return value < 10 ? locale.zeroDigit() + digits : digits;
    };
    if (s < 3600)
        return locale.toString(s / 60) + u':' + twoDigits(s % 60);
    return locale.toString(s / 3600) + u':' + twoDigits(s / 60 % 60) + u':' + twoDigits(s % 60);
}

QString sizeText(qint64 bytes) {
    const QLocale locale = interfaceLocale();
    if (bytes > -1000 && bytes < 1000) {
        const bool one = bytes == 1 || bytes == -1;
        return L(one ? QStringLiteral("bytes.one") : QStringLiteral("bytes.other"))
            .arg(locale.toString(bytes));
    }
    struct Unit {
        const char* key;
        int decimals;
    };
    constexpr std::array<Unit, 6> units{{{"bytes.kb", 0},
                                         {"bytes.mb", 1},
                                         {"bytes.gb", 2},
                                         {"bytes.tb", 2},
                                         {"bytes.pb", 2},
                                         {"bytes.eb", 2}}};
    // Taken as a double because the lowest qint64 has no positive counterpart in its own type.
    double value = std::abs(static_cast<double>(bytes));
    for (std::size_t i = 0;; ++i) {
        value /= 1000;
        const double scale = std::pow(10.0, units[i].decimals);
        // Rounded before the test, so the unit fits the number shown: 999,600 bytes is 999.6 KB,
        // which rounds to 1000 and moves on to become "1 MB".
        const double rounded = std::round(value * scale) / scale;
        // The int64 range ends below 10 EB, so the last unit always fits.
        if (rounded < 1000 || i + 1 == units.size()) {
            QString number =
                locale.toString(bytes < 0 ? -rounded : rounded, 'f', units[i].decimals);
            // Whole numbers are left alone, or "720" would lose its zero. With decimals, "1.50"
            // becomes "1.5", and "2.00" becomes "2." and then "2".
            if (units[i].decimals > 0) {
                while (number.endsWith(locale.zeroDigit()))
                    number.chop(locale.zeroDigit().size());
                if (number.endsWith(locale.decimalPoint()))
                    number.chop(locale.decimalPoint().size());
            }
            return L(QString::fromLatin1(units[i].key)).arg(number);
        }
    }
}
