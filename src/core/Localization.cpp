/*
 * Answers text and locale lookups from the applied language if there is one, and otherwise from
 * the catalog's current setting. The applied pair is shared between threads, so it is touched only
 * under the mutex.
 */
#include "Localization.h"

#include "TextCatalog.h"

#include <QMutex>
#include <QMutexLocker>

#include <optional>

namespace {

struct InterfaceLanguage {
    QString code;
    QLocale locale;
};

// Models look texts up on the main thread and the conversion's workers on theirs.
QMutex appliedMutex;
std::optional<InterfaceLanguage> applied;

// Returns a copy, so callers work on it after the lock is released.
std::optional<InterfaceLanguage> appliedLanguage() {
    const QMutexLocker lock(&appliedMutex);
    return applied;
}

} // namespace

QString L(const QString& key) {
    const TextCatalog& catalog = TextCatalog::shipped();
    if (const auto language = appliedLanguage())
        return catalog.text(language->code, key);
    return catalog.lookup(key);
}

QLocale interfaceLocale() {
    if (const auto language = appliedLanguage())
        return language->locale;
    return TextCatalog::shipped().currentLocale();
}

QString applyInterfaceLanguage() {
    const TextCatalog& catalog = TextCatalog::shipped();
    // Both values are read before locking, so lookups on other threads never wait for the catalog.
    InterfaceLanguage language{catalog.currentLanguage(), catalog.currentLocale()};
    const QMutexLocker lock(&appliedMutex);
    applied = language;
    return language.code;
}

void withdrawInterfaceLanguage() {
    const QMutexLocker lock(&appliedMutex);
    applied.reset();
}
