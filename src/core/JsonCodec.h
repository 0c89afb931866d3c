/*
 * Converts values to and from JSON by choosing a branch for each member type at compile time. A
 * stored type's toJson and fromJson hand their Field table to encodeFields and decodeFields, which
 * walk it and call encodeValue or decodeValue for each member; nested stored types lead back to
 * their own toJson and fromJson. encodeDocument and decodeDocument wrap this recursion with the
 * step to and from bytes. Optionals are handled by the table walkers, not by the value functions,
 * so they work as members but not as list elements. Failures surface as JsonError.
 */
#pragma once

#include "EnumNames.h"
#include "UuidText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <type_traits>

// The one JSON form of every stored value. Each stored type lists its members once, as a
// tuple of Fields, and gets encoding, decoding and equality from that table.

using Json = nlohmann::json;

// A value that cannot be encoded, or a document that does not decode into the wanted type.
class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The name is a bare pointer that is not copied, so it must outlive the table; string literals do.
template <typename Owner, typename T> struct Field {
    const char* name;
    T Owner::*member;
};
// Spelled out for compilers without deduction for aggregates (clang before 17).
template <typename Owner, typename T> Field(const char*, T Owner::*) -> Field<Owner, T>;

namespace json_detail {

template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T> struct IsList : std::false_type {};
template <typename T> struct IsList<QList<T>> : std::true_type {};
template <typename T> struct IsSet : std::false_type {};
template <typename T> struct IsSet<QSet<T>> : std::true_type {};
// Only maps with QString keys match, because the keys of a JSON object are texts.
template <typename T> struct IsMap : std::false_type {};
template <typename T> struct IsMap<QMap<QString, T>> : std::true_type {};

std::optional<QUuid> parseUuid(const std::string& text);
[[noreturn]] void fail(const char* what, const char* member);
// The double named by the float's shortest text, so that a document shows 0.1 rather than
// 0.10000000149011612; that text still reads back as the same float.
double shortestDouble(float value);

// The type tests are exact: a member declared as int, for instance, matches no number branch and
// falls through to toJson, so integer members are declared as qint64.
template <typename T> Json encodeValue(const T& value) {
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, qint64>) {
        return value;
    } else if constexpr (std::is_same_v<T, double>) {
        // The JSON library would write NaN or infinity as null, which decoding treats as a missing
        // member, so the value is refused here.
        if (!std::isfinite(value))
            throw JsonError("a number that is not finite cannot be stored");
        return value;
    } else if constexpr (std::is_same_v<T, float>) {
        if (!std::isfinite(value))
            throw JsonError("a number that is not finite cannot be stored");
        return shortestDouble(value);
    } else if constexpr (std::is_same_v<T, QString>) {
        return value.toStdString();
    } else if constexpr (std::is_same_v<T, QUuid>) {
        return uuidText(value).toStdString();
    } else if constexpr (std::is_enum_v<T>) {
        return rawValue(value).toStdString();
    } else if constexpr (IsList<T>::value || IsSet<T>::value) {
        // A QSet has no fixed iteration order, so equal sets may be written with their elements in
        // different orders.
        Json array = Json::array();
        for (const auto& element : value)
            array.push_back(encodeValue(element));
        return array;
    } else if constexpr (IsMap<T>::value) {
        Json object = Json::object();
        for (auto it = value.cbegin(); it != value.cend(); ++it)
            object[it.key().toStdString()] = encodeValue(it.value());
        return object;
    } else {
        // The overload is looked up by the argument's type when the template is instantiated, so a
        // stored type may declare its toJson after this header.
        return toJson(value);
    }
}

// Overwrites out with the decoded value or throws. The member name serves only the error message;
// elements of a list or map report the name of the member that holds them.
template <typename T> void decodeValue(const Json& json, T& out, const char* member) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!json.is_boolean())
            fail("expected true or false", member);
        out = json.get<bool>();
    } else if constexpr (std::is_same_v<T, qint64>) {
        // The library also calls unsigned numbers integers, and its parser stores every
        // non-negative integer as unsigned. This branch therefore takes the negative ones from a
        // parsed text, and the next checks the upper limit.
        if (json.is_number_integer() && !json.is_number_unsigned()) {
            out = json.get<qint64>();
        } else if (json.is_number_unsigned()) {
            // 9223372036854775807 still fits; 9223372036854775808 would turn negative in the cast
            // below, so it is refused.
            if (json.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
                fail("integer out of range", member);
            out = qint64(json.get<std::uint64_t>());
        } else if (json.is_number_float()) {
            // 5.0 is an integer written another way; 5.5 is not.
            const double number = json.get<double>();
            // The limit is 2^63, the first double above the qint64 range; staying below it keeps
            // the cast defined. Written as a negated "less than", the test would refuse NaN too.
            if (number != std::trunc(number) || !(std::fabs(number) < 9.2233720368547758e18))
                fail("expected an integer", member);
            out = qint64(number);
        } else {
            fail("expected an integer", member);
        }
    } else if constexpr (std::is_same_v<T, double>) {
        // Integers pass as well, so a document may write 5 for 5.0.
        if (!json.is_number())
            fail("expected a number", member);
        out = json.get<double>();
    } else if constexpr (std::is_same_v<T, float>) {
        if (!json.is_number())
            fail("expected a number", member);
        // Below 2^128 - 2^103 a number rounds to a finite float.
        const double number = json.get<double>();
        // The limit lies halfway between the largest float, 2^128 - 2^104, and 2^128. A number
        // exactly on it would round to infinity, hence the strict comparison.
        if (!(std::fabs(number) < 0x1.ffffffp127))
            fail("number out of range", member);
        out = float(number);
    } else if constexpr (std::is_same_v<T, QString>) {
        if (!json.is_string())
            fail("expected a text", member);
        out = QString::fromStdString(json.get_ref<const std::string&>());
    } else if constexpr (std::is_same_v<T, QUuid>) {
        const auto id =
            json.is_string() ? parseUuid(json.get_ref<const std::string&>()) : std::nullopt;
        if (!id)
            fail("expected a UUID", member);
        out = *id;
    } else if constexpr (std::is_enum_v<T>) {
        const auto value =
            json.is_string()
                ? fromRawValue<T>(QString::fromStdString(json.get_ref<const std::string&>()))
                : std::nullopt;
        // A value that is not a text and a text that names no enumerator end in the same error.
        if (!value)
            fail("unknown case", member);
        out = *value;
    } else if constexpr (IsList<T>::value || IsSet<T>::value) {
        if (!json.is_array())
            fail("expected an array", member);
        // The document replaces earlier contents rather than adding to them.
        out.clear();
        for (const Json& element : json) {
            typename T::value_type item{};
            decodeValue(element, item, member);
            // A list keeps order and duplicates; in a set, repeated elements collapse into one
            // without an error.
            if constexpr (IsList<T>::value)
                out.append(std::move(item));
            else
                out.insert(std::move(item));
        }
    } else if constexpr (IsMap<T>::value) {
        if (!json.is_object())
            fail("expected an object", member);
        out.clear();
        for (auto it = json.begin(); it != json.end(); ++it) {
            typename T::mapped_type item{};
            decodeValue(it.value(), item, member);
            out.insert(QString::fromStdString(it.key()), std::move(item));
        }
    } else {
        // Checked here although decodeFields checks too, because only this place knows which
        // member holds the object. Errors inside it name the inner member.
        if (!json.is_object())
            fail("expected an object", member);
        fromJson(json, out);
    }
}

// Texts compare by canonical equivalence, numbers numerically, the rest by ==.
template <typename T> bool valueEquals(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, QString>) {
        // The plain comparison comes first to spare equal texts the normalization. A precomposed
        // "é" equals "e" followed by a combining acute accent, although their code units differ.
        return a == b || a.normalized(QString::NormalizationForm_C) ==
                             b.normalized(QString::NormalizationForm_C);
    } else if constexpr (IsOptional<T>::value) {
        // Two empty optionals are equal, and an empty one never equals a filled one; the values
        // are read only when both are present.
        return a.has_value() == b.has_value() && (!a || valueEquals(*a, *b));
    } else if constexpr (IsList<T>::value) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (!valueEquals(a[i], b[i]))
                return false;
        }
        return true;
    } else if constexpr (IsMap<T>::value) {
        // Keys must match exactly, without normalization. Once they do, every lookup in b below
        // finds its key and cannot fall back to a default value.
        if (a.keys() != b.keys())
            return false;
        for (auto it = a.cbegin(); it != a.cend(); ++it) {
            if (!valueEquals(it.value(), b.value(it.key())))
                return false;
        }
        return true;
    } else {
        // A nested stored type uses its own operator==, so its texts compare canonically only if
        // that operator goes through fieldsEqual.
        return a == b;
    }
}

} // namespace json_detail

// Builds an object with one entry for each table row, running the inner lambda once per field
// through a fold over the comma operator.
template <typename Owner, typename... T>
Json encodeFields(const Owner& value, const std::tuple<Field<Owner, T>...>& fields) {
    Json object = Json::object();
    std::apply(
        [&](const auto&... field) {
            (
                [&] {
                    const auto& member = value.*(field.member);
                    if constexpr (json_detail::IsOptional<std::decay_t<decltype(member)>>::value) {
                        // An empty optional is left out instead of being written as null;
                        // decodeFields reads both forms as empty.
                        if (member)
                            object[field.name] = json_detail::encodeValue(*member);
                    } else {
                        object[field.name] = json_detail::encodeValue(member);
                    }
                }(),
                ...);
        },
        fields);
    return object;
}

// Fills value field by field in table order. Members of the object that the table does not list
// are ignored. If a field fails, the ones before it have already been overwritten, so value must
// not be used after an exception.
template <typename Owner, typename... T>
void decodeFields(const Json& json, Owner& value, const std::tuple<Field<Owner, T>...>& fields) {
    if (!json.is_object())
        json_detail::fail("expected an object", "");
    std::apply(
        [&](const auto&... field) {
            (
                [&] {
                    auto& member = value.*(field.member);
                    using Member = std::decay_t<decltype(member)>;
                    const auto found = json.find(field.name);
                    const bool present = found != json.end() && !found->is_null();
                    if constexpr (json_detail::IsOptional<Member>::value) {
                        // Reset first, so that an absent member yields an empty optional even if
                        // value held something before.
                        member.reset();
                        if (present) {
                            typename Member::value_type inner{};
                            json_detail::decodeValue(*found, inner, field.name);
                            member = std::move(inner);
                        }
                    } else {
                        // A plain member has no fallback: its initializer in the struct does not
                        // stand in for a missing or null entry.
                        if (!present)
                            json_detail::fail("missing member", field.name);
                        json_detail::decodeValue(*found, member, field.name);
                    }
                }(),
                ...);
        },
        fields);
}

// Compares the listed members only and stops at the first difference; a member left out of the
// table does not affect equality.
template <typename Owner, typename... T>
bool fieldsEqual(const Owner& a, const Owner& b, const std::tuple<Field<Owner, T>...>& fields) {
    return std::apply(
        [&](const auto&... field) {
            return (json_detail::valueEquals(a.*(field.member), b.*(field.member)) && ...);
        },
        fields);
}

// Compact JSON of a value; throws JsonError (and produces nothing) on a non-finite number.
template <typename T> QByteArray encodeDocument(const T& value) {
    try {
        // dump throws on text that is not valid UTF-8, which becomes a JsonError below; a
        // JsonError from encodeValue passes through unchanged.
        return QByteArray::fromStdString(json_detail::encodeValue(value).dump());
    } catch (const nlohmann::json::exception& error) {
        throw JsonError(error.what());
    }
}

Json parseJson(QByteArrayView bytes);

// The whole document decodes into the type, or JsonError is thrown.
template <typename T> T decodeDocument(QByteArrayView bytes) {
    // Decoding fills a local value, so a failure halfway leaves the caller nothing half-filled.
    T value{};
    json_detail::decodeValue(parseJson(bytes), value, "");
    return value;
}

// Whether the bytes are one JSON text of any kind, a bare scalar included.
bool isJsonText(QByteArrayView bytes);
