#pragma once

#include <QHash>
#include <QString>

// The share tool's own texts, in the language the desktop asks for, or in English.
class ShareTexts {
public:
    // Reads the tables compiled into the tool and picks the first of the preferred languages
    // that has one.
    explicit ShareTexts(const QStringList& preferredLanguages);

    QString text(const QString& key) const;
    bool rightToLeft() const;

private:
    QString m_code;
    QHash<QString, QString> m_texts;
};
