/*
 * Builds texts around a byte limit by pairing each script's word with each emoji and padding in
 * front with "x", which is one byte in UTF-8.
 */
#include "CutCases.h"

#include <utility>

QList<CutCase> cutCases(qsizetype limitBytes) {
    const std::pair<const char*, const char16_t*> scripts[] = {
        {"Thai", u"ภาษาไทย"},  {"Devanagari", u"नमस्ते"}, {"Bengali", u"বাংলা"}, {"Tamil", u"தமிழ்"},
        {"Tibetan", u"བོད་ཡིག"}, {"Myanmar", u"မြန်မာ"},   {"Khmer", u"ខ្មែរ"},
    };
    const std::pair<const char*, const char16_t*> emoji[] = {
        {"emoji", u"😀"},
        {"flag", u"🇩🇪"},
        {"skin tone", u"👍🏽"},
        {"family", u"👨‍👩‍👧"},
    };
    QList<CutCase> cases;
    for (const auto& [scriptName, script] : scripts) {
        for (const auto& [emojiName, symbol] : emoji) {
            const QString word = QString::fromUtf16(script);
            const QString tail = QString::fromUtf16(symbol);
            // With a limit of 255, the Thai word takes 21 bytes and the plain emoji 4, leaving 230
            // for filler. The limit must be at least as large as word and emoji together.
            const qsizetype fits = limitBytes - word.toUtf8().size() - tail.toUtf8().size();
            const QString within = QString(fits, u'x') + word + tail;
            const QString past = u'x' + within;
            const QByteArray name = QByteArray(scriptName) + ", " + emojiName;
            // chopped() counts UTF-16 units, as tail.size() does, so the whole emoji goes.
            cases.append({name + " past the cut", past, past.chopped(tail.size())});
            cases.append({name + " within", within, within});
        }
    }
    return cases;
}
