#include "TextLookup.h"

#include "AppSettings.h"
#include "TextCatalog.h"

#include <QLocale>

TextLookup::TextLookup(AppSettings* settings, QObject* parent)
    : QObject(parent), m_settings(settings) {
    apply();
    connect(settings, &AppSettings::languageChanged, this, [this] {
        apply();
        ++m_revision;
        emit languageApplied();
    });
}

QString TextLookup::t(const QString& key, int) const {
    return TextCatalog::shipped().text(m_language, key);
}

void TextLookup::apply() {
    // The chosen language sets numbers and direction too; "system" follows the device, also for a
    // right-to-left language that has no table of its own.
    const QString chosen = m_settings->language();
    const QLocale locale = chosen == u"system" ? QLocale::system() : QLocale(chosen);
    QLocale::setDefault(locale);
    m_rightToLeft = locale.textDirection() == Qt::RightToLeft;
    m_language = TextCatalog::shipped().currentLanguage();
    // Qt's dialogs speak the language of the app's own texts, also where the device's differs.
    m_qtTexts.apply(m_language);
}
