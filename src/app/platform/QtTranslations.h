#pragma once

#include <QString>
#include <QTranslator>

#include <memory>

// Qt's own texts, such as the buttons and labels of its dialogs, in the interface language: the
// catalogues of the system's Qt translations, one installed at a time.
class QtTranslations {
public:
    QtTranslations() = default;
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    // Installs the catalogue of the language (a table code such as "de" or "zh-Hans") in place of
    // the one before; Qt speaks English where the language has none.
    void apply(const QString& language);

private:
    QString m_language;
    std::unique_ptr<QTranslator> m_catalogue;
};
