#include "DisplayText.h"

#include <QLocale>

#include <array>
#include <cmath>

QString timeText(double seconds) {
    constexpr double firstBeyondInt64 = 9223372036854775808.0; // 2^63
    if (!(seconds >= 0) || seconds >= firstBeyondInt64)
        return QStringLiteral("\u2014");
    const auto s = static_cast<long long>(seconds);
    if (s < 3600)
        return QString::asprintf("%lld:%02lld", s / 60, s % 60);
    return QString::asprintf("%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
}

QString sizeText(qint64 bytes) {
    const QLocale locale;
    if (bytes > -1000 && bytes < 1000) {
        const QString count = locale.toString(bytes);
        return bytes == 1 || bytes == -1 ? count + QStringLiteral(" byte")
                                         : count + QStringLiteral(" bytes");
    }
    struct Unit {
        const char* name;
        int decimals;
    };
    constexpr std::array<Unit, 6> units{
        {{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};
    double value = std::abs(static_cast<double>(bytes));
    for (std::size_t i = 0;; ++i) {
        value /= 1000;
        const double scale = std::pow(10.0, units[i].decimals);
        const double rounded = std::round(value * scale) / scale;
        // The int64 range ends below 10 EB, so the last unit always fits.
        if (rounded < 1000 || i + 1 == units.size()) {
            QString number =
                locale.toString(bytes < 0 ? -rounded : rounded, 'f', units[i].decimals);
            if (units[i].decimals > 0) {
                while (number.endsWith(locale.zeroDigit()))
                    number.chop(locale.zeroDigit().size());
                if (number.endsWith(locale.decimalPoint()))
                    number.chop(locale.decimalPoint().size());
            }
            return number + u' ' + QLatin1StringView(units[i].name);
        }
    }
}
