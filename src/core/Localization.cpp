#include "Localization.h"

#include "TextCatalog.h"

QString L(const QString& key) {
    return TextCatalog::shipped().lookup(key);
}

QLocale interfaceLocale() {
    return TextCatalog::shipped().currentLocale();
}
