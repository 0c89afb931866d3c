/*
 * Reads a folder of JSON language tables into memory and finds texts in them. A lookup takes the
 * "language" setting when it names a table, otherwise the best match for the system's languages,
 * and then fetches the text from that table, giving back the key itself when there is none. The
 * tables do not change after construction, while the setting and the system languages are asked
 * for again each time.
 */
#include "TextCatalog.h"

#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <nlohmann/json.hpp>

#include <optional>

namespace {

std::optional<QHash<QString, QString>> readTable(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // The final false turns off exceptions: malformed input gives a discarded value, which the
    // object test rejects.
    const auto json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    QHash<QString, QString> table;
    for (const auto& [key, text] : json.items()) {
        // One non-string entry rejects the whole table rather than leaving a gap.
        if (!text.is_string())
            return std::nullopt;
        table.insert(QString::fromStdString(key), QString::fromStdString(text.get<std::string>()));
    }
    return table;
}

// Chinese and Portuguese ship one table per script or variety, so regional tags map onto them.
QString varietyFor(const QStringList& subtags) {
    const QString language = subtags.value(0);
    if (language == u"pt")
        return QStringLiteral("pt-BR");
    if (language != u"zh")
        return {};
    // Script is tested before region, so zh-Hans-HK stays zh-Hans; zh-HK becomes zh-Hant and plain
    // zh falls through to zh-Hans.
    if (subtags.contains(u"hans"))
        return QStringLiteral("zh-Hans");
    if (subtags.contains(u"hant") || subtags.contains(u"tw") || subtags.contains(u"hk") ||
        subtags.contains(u"mo"))
        return QStringLiteral("zh-Hant");
    return QStringLiteral("zh-Hans");
}

} // namespace

TextCatalog::TextCatalog(const QString& folder) {
    const QDir dir(folder);
    const auto files = dir.entryList({QStringLiteral("*.json")}, QDir::Files);
    for (const QString& fileName : files) {
        // Dropping the five characters of ".json" leaves the code: "pt-BR.json" becomes "pt-BR".
        if (auto table = readTable(dir.filePath(fileName)))
            m_tables.insert(fileName.chopped(5), std::move(*table));
    }
}

const TextCatalog& TextCatalog::shipped() {
    static const TextCatalog catalog(QStringLiteral(":/i18n"));
    return catalog;
}

QStringList TextCatalog::codes() const {
    QStringList codes = m_tables.keys();
    // Hash order is unspecified, so sorting makes the result repeatable.
    codes.sort();
    return codes;
}

bool TextCatalog::hasTable(const QString& code) const {
    return m_tables.contains(code);
}

QString TextCatalog::text(const QString& code, const QString& key) const {
    const auto table = m_tables.constFind(code);
    return table == m_tables.cend() ? key : table->value(key, key);
}

QString TextCatalog::bestMatch(const QStringList& preferred) const {
    const QStringList codes = this->codes();
    const auto shippedCode = [&](const QString& candidate) {
        for (const QString& code : codes) {
            // Gives back the table's own spelling, because the hash lookups are case-sensitive.
            if (code.compare(candidate, Qt::CaseInsensitive) == 0)
                return code;
        }
        return QString();
    };
    for (const QString& tag : preferred) {
        const QString exact = QString(tag).replace(u'_', u'-');
        const QStringList subtags = exact.toLower().split(u'-');
        // The candidates of one tag are tried before the next tag. pt_PT is tried as pt-PT, then
        // pt-BR; de-AT has no variety, so it ends at de.
        for (const QString& candidate : {exact, varietyFor(subtags), subtags.value(0)}) {
            if (const QString code = shippedCode(candidate); !code.isEmpty())
                return code;
        }
    }
    return QStringLiteral("en");
}

QString TextCatalog::chosenTable() const {
    // Unset, "system" and any value that names no table follow the device. The value is only ever
    // compared with the codes of the tables read, never used to reach a file.
    const QString chosen = UserDefaults().value(QStringLiteral("language")).toString();
    return hasTable(chosen) ? chosen : QString();
}

QString TextCatalog::currentLanguage() const {
    const QString chosen = chosenTable();
    return chosen.isEmpty() ? bestMatch(QLocale::system().uiLanguages()) : chosen;
}

QLocale TextCatalog::currentLocale() const {
    const QString chosen = chosenTable();
    return chosen.isEmpty() ? QLocale::system() : QLocale(chosen);
}

QString TextCatalog::lookup(const QString& key) const {
    return text(currentLanguage(), key);
}
