/*
 * Keeps at most one Qt catalogue installed and swaps it when the language changes. The old one is
 * removed before the new one loads, so a failed load leaves none.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

QtTranslations::~QtTranslations() {
    if (m_catalogue)
        QCoreApplication::removeTranslator(m_catalogue.get());
}

void QtTranslations::apply(const QString& language) {
    if (language == m_language)
        return;
    // Stored before loading, so a language without a catalogue is not tried again on repeated
    // calls.
    m_language = language;
    if (m_catalogue) {
        QCoreApplication::removeTranslator(m_catalogue.get());
        m_catalogue.reset();
    }
    // "qt_<language>" gathers the catalogues of every Qt module.
    auto catalogue = std::make_unique<QTranslator>();
    if (!catalogue->load(QLocale(language), QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    QCoreApplication::installTranslator(catalogue.get());
    m_catalogue = std::move(catalogue);
}
