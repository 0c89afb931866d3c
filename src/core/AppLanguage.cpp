/*
 * Picks, from a fixed table of language codes and native names, those a text catalog has a table
 * for. The overload without arguments does the same with the shipped catalog.
 */
#include "AppLanguage.h"

#include "TextCatalog.h"

#include <array>
#include <utility>

namespace {

// Each name is the language's own name for itself, in NFC.
constexpr std::array<std::pair<const char16_t*, const char16_t*>, 20> languages{{
    {u"en", u"English"},       {u"tr", u"Türkçe"},           {u"de", u"Deutsch"},
    {u"fr", u"Français"},      {u"es", u"Español"},          {u"pt-BR", u"Português (Brasil)"},
    {u"it", u"Italiano"},      {u"ja", u"日本語"},           {u"ko", u"한국어"},
    {u"zh-Hans", u"简体中文"}, {u"zh-Hant", u"繁體中文"},    {u"ar", u"العربية"},
    {u"hi", u"हिन्दी"},         {u"id", u"Bahasa Indonesia"}, {u"ru", u"Русский"},
    {u"nl", u"Nederlands"},    {u"pl", u"Polski"},           {u"vi", u"Tiếng Việt"},
    {u"th", u"ไทย"},           {u"uk", u"Українська"},
}};

} // namespace

QList<AppLanguage> AppLanguage::available() {
    return available(TextCatalog::shipped());
}

// Walks the fixed list, not the catalog, so a table whose code is not listed above is left out,
// and a catalog with none of the listed codes gives an empty list.
QList<AppLanguage> AppLanguage::available(const TextCatalog& catalog) {
    QList<AppLanguage> offered;
    for (const auto& [code, name] : languages) {
        const QString codeText = QString::fromUtf16(code);
        if (catalog.hasTable(codeText))
            offered.append({codeText, QString::fromUtf16(name)});
    }
    return offered;
}
