#include "TextLookup.h"

#include "AppSettings.h"
#include "Localization.h"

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

TextLookup::~TextLookup() {
    withdrawInterfaceLanguage();
}

QString TextLookup::t(const QString& key, int) const {
    return L(key);
}

void TextLookup::apply() {
    // The chosen language sets numbers and direction too; "system" follows the device, also for a
    // right-to-left language that has no table of its own.
    const QString chosen = m_settings->language();
    const QLocale locale = chosen == u"system" ? QLocale::system() : QLocale(chosen);
    QLocale::setDefault(locale);
    m_rightToLeft = locale.textDirection() == Qt::RightToLeft;
    // Read from the settings on a language change alone: every row of a list looks texts up.
    const QString language = applyInterfaceLanguage();
    // Qt's dialogs speak the language of the app's own texts, also where the device's differs.
    m_qtTexts.apply(language);
}
