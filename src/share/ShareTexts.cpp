/*
 * Picks one table of texts when constructed and answers lookups from it afterwards. The
 * constructor walks the preferred tags in order, lets candidates turn each into table names and
 * stops at the first that readTable fills; the code it keeps also decides the reading direction.
 */
#include "ShareTexts.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace {

QHash<QString, QString> readTable(const QString& code) {
    QFile file(QStringLiteral(":/share-i18n/%1.json").arg(code));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QHash<QString, QString> texts;
    const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
    for (auto entry = table.begin(); entry != table.end(); ++entry)
        texts.insert(entry.key(), entry.value().toString());
    return texts;
}

// The tables are named by language, with one table for each script of Chinese and one variety of
// Portuguese; a desktop's regional tag is brought to the table that serves it.
QStringList candidates(const QString& tag) {
    const QStringList parts = tag.toLower().replace(u'_', u'-').split(u'-');
    const QString language = parts.value(0);
    if (language == u"pt")
        return {QStringLiteral("pt-BR")};
    if (language == u"zh") {
        const bool traditional = parts.contains(u"hant") || parts.contains(u"tw") ||
                                 parts.contains(u"hk") || parts.contains(u"mo");
        // So "zh_TW" takes zh-Hant, while "zh_CN" or a bare "zh" takes zh-Hans.
        return {traditional ? QStringLiteral("zh-Hant") : QStringLiteral("zh-Hans")};
    }
    // "de-AT" is tried whole first, then as "de".
    return {tag, language};
}

} // namespace

ShareTexts::ShareTexts(const QStringList& preferredLanguages) {
    for (const QString& tag : preferredLanguages) {
        for (const QString& code : candidates(tag)) {
            m_texts = readTable(code);
            // A missing file, malformed JSON and an empty object all come back as an empty table,
            // and the search goes on.
            if (!m_texts.isEmpty()) {
                m_code = code;
                return;
            }
        }
    }
    m_code = QStringLiteral("en");
    m_texts = readTable(m_code);
}

QString ShareTexts::text(const QString& key) const {
    // A key the table lacks is returned as its own text.
    return m_texts.value(key, key);
}

bool ShareTexts::rightToLeft() const {
    return QLocale(m_code).textDirection() == Qt::RightToLeft;
}
