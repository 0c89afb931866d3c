/*
 * Reads and writes the preferences through short-lived UserDefaults objects, so the getters always
 * ask the store and no copy of a preference is kept here. Setters go through store(), which writes
 * first and then signals only a real change. The one cached value is m_dark, recomputed whenever
 * the stored appearance or the desktop's preference changes.
 */
#include "AppSettings.h"

#include "DesktopColorScheme.h"
#include "StoreChanged.h"
#include "UserDefaults.h"

namespace {

const QString appearanceKey = QStringLiteral("appearance");
const QString languageKey = QStringLiteral("language");
const QString defaultFormatKey = QStringLiteral("defaultFormat");
const QString preserveMusicTagsKey = QStringLiteral("preserveMusicTags");
const QString libraryGridKey = QStringLiteral("libraryGrid");
const QString librarySortKey = QStringLiteral("librarySort");
const QString systemValue = QStringLiteral("system");

// The fallback is what a key that was never written reads as.
QVariant stored(const QString& key, const QVariant& fallback) {
    return UserDefaults().value(key, fallback);
}

} // namespace

AppSettings::AppSettings(QObject* parent)
    : QObject(parent), m_desktop(new DesktopColorScheme(this)) {
    // Taken before the connections, so the first update starts from the appearance in effect and
    // not from the initial false.
    m_dark = dark();
    const auto updateDark = [this] {
        storeChanged(m_dark, dark(), this, &AppSettings::darkChanged);
    };
    // These are the two inputs of dark(). Either can change without changing the result: going
    // from "system" to "dark" on a dark desktop leaves it true.
    connect(this, &AppSettings::appearanceChanged, this, updateDark);
    connect(m_desktop, &DesktopColorScheme::prefersDarkChanged, this, updateDark);
}

QString AppSettings::appearance() const {
    return stored(appearanceKey, systemValue).toString();
}

void AppSettings::setAppearance(const QString& value) {
    store(appearanceKey, value, systemValue, &AppSettings::appearanceChanged);
}

QString AppSettings::language() const {
    return stored(languageKey, systemValue).toString();
}

void AppSettings::setLanguage(const QString& value) {
    store(languageKey, value, systemValue, &AppSettings::languageChanged);
}

QString AppSettings::defaultFormat() const {
    return stored(defaultFormatKey, QStringLiteral("mp3")).toString();
}

void AppSettings::setDefaultFormat(const QString& value) {
    // The fallback must match the getter's. With nothing stored, choosing "mp3" compares "mp3"
    // with "mp3": the key is written, but no signal is sent.
    store(defaultFormatKey, value, QStringLiteral("mp3"), &AppSettings::defaultFormatChanged);
}

bool AppSettings::preserveMusicTags() const {
    return stored(preserveMusicTagsKey, true).toBool();
}

void AppSettings::setPreserveMusicTags(bool value) {
    store(preserveMusicTagsKey, value, true, &AppSettings::preserveMusicTagsChanged);
}

bool AppSettings::libraryGrid() const {
    return stored(libraryGridKey, false).toBool();
}

void AppSettings::setLibraryGrid(bool value) {
    store(libraryGridKey, value, false, &AppSettings::libraryGridChanged);
}

QString AppSettings::librarySort() const {
    return stored(librarySortKey, QStringLiteral("date")).toString();
}

void AppSettings::setLibrarySort(const QString& value) {
    store(librarySortKey, value, QStringLiteral("date"), &AppSettings::librarySortChanged);
}

bool AppSettings::dark() const {
    const QString chosen = appearance();
    if (chosen == u"dark")
        return true;
    if (chosen == u"light")
        return false;
    return m_desktop->prefersDark();
}

void AppSettings::store(const QString& key, const QVariant& value, const QVariant& fallback,
                        void (AppSettings::*changed)()) {
    UserDefaults defaults;
    // Must be read before setValue replaces it.
    const QVariant before = defaults.value(key, fallback);
    defaults.setValue(key, value);
    defaults.sync();
    // The INI file gives every value back as text, so the two are compared as text.
    if (before.toString() != value.toString())
        emit(this->*changed)();
}
