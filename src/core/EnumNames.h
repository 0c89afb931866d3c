#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <string_view>

// Each stored enumeration specialises EnumNames with its raw strings, in case order.
template <typename E> struct EnumNames;

template <typename E> QString rawValue(E value) {
    const std::string_view name = EnumNames<E>::names[static_cast<std::size_t>(value)];
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// Exact, case-sensitive match; anything else is no case.
template <typename E> std::optional<E> fromRawValue(QStringView text) {
    const auto& names = EnumNames<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (text == QLatin1StringView(names[i].data(), qsizetype(names[i].size())))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

template <typename E> constexpr auto allCases() {
    std::array<E, EnumNames<E>::names.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i] = static_cast<E>(i);
    return cases;
}
