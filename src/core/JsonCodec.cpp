/*
 * Holds the parts of the JSON codec that need no template: checking UUID text, shortening floats,
 * building errors and parsing bytes. parseJson turns the JSON library's exceptions into JsonError,
 * so callers handle one error type.
 */
#include "JsonCodec.h"

#include <QRegularExpression>

#include <charconv>

namespace json_detail {

std::optional<QUuid> parseUuid(const std::string& text) {
    // Anchored to the whole text: "$" alone lets a trailing newline through, and QUuid::fromString
    // ignores whatever follows the 36 characters.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}")));
    const QString candidate = QString::fromStdString(text);
    if (!pattern.match(candidate).hasMatch())
        return std::nullopt;
    return QUuid::fromString(candidate);
}

// The caller has already refused infinities and NaN; a finite float's shortest text fits easily in
// 32 characters. No terminator is written, so from_chars is given the end pointer.
double shortestDouble(float value) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double number = 0;
    std::from_chars(text, written.ptr, number);
    return number;
}

// An empty member name marks the top of a document and leaves the location out.
void fail(const char* what, const char* member) {
    throw JsonError(std::string(what) +
                    (*member ? std::string(" at \"") + member + "\"" : std::string()));
}

} // namespace json_detail

Json parseJson(QByteArrayView bytes) {
    try {
        return Json::parse(bytes.begin(), bytes.end());
    } catch (const nlohmann::json::exception& error) {
        throw JsonError(error.what());
    }
}

bool isJsonText(QByteArrayView bytes) {
    return Json::accept(bytes.begin(), bytes.end());
}
