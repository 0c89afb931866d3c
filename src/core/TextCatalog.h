#pragma once

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>

// The localisation tables of one folder: "<code>.json" per language, one JSON object of key to
// text. Tables are read once; the "language" setting is read on every lookup.
class TextCatalog {
public:
    // A file that is not one JSON object of texts is left out, as if that language did not ship.
    explicit TextCatalog(const QString& folder);

    // The tables compiled into the program.
    static const TextCatalog& shipped();

    QStringList codes() const;
    bool hasTable(const QString& code) const;

    // The text of key in the table of code; the key itself when that table lacks it.
    QString text(const QString& code, const QString& key) const;

    // The code of the table that best serves languages listed most preferred first (BCP 47 tags,
    // as QLocale::uiLanguages() gives them); "en" when none fits.
    QString bestMatch(const QStringList& preferred) const;

    // The "language" setting when it names a table here, otherwise the device's language.
    QString currentLanguage() const;

    // The locale numbers, dates and sizes are shown in: the chosen language's when the "language"
    // setting names a table here, otherwise the device's own (its region included).
    QLocale currentLocale() const;

    // text(currentLanguage(), key)
    QString lookup(const QString& key) const;

private:
    // The "language" setting when it names a table here, otherwise empty.
    QString chosenTable() const;

    QHash<QString, QHash<QString, QString>> m_tables;
};
