#pragma once

#include "EngineSingleton.h"

#include <QObject>
#include <QString>

class DesktopColorScheme;

// The user's preferences, one property per stored key. A change is written at once and announced,
// so the window applies a new appearance, language or direction straight away.
class AppSettings : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Settings)
    QML_SINGLETON
    Q_PROPERTY(QString appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(
        QString defaultFormat READ defaultFormat WRITE setDefaultFormat NOTIFY defaultFormatChanged)
    Q_PROPERTY(bool preserveMusicTags READ preserveMusicTags WRITE setPreserveMusicTags NOTIFY
                   preserveMusicTagsChanged)
    Q_PROPERTY(bool libraryGrid READ libraryGrid WRITE setLibraryGrid NOTIFY libraryGridChanged)
    Q_PROPERTY(QString librarySort READ librarySort WRITE setLibrarySort NOTIFY librarySortChanged)
    // The appearance in effect: "dark" and "light" force it, anything else follows the desktop.
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)

public:
    // No default: QML would make an object of its own instead of asking `create` for the one the
    // engine carries.
    explicit AppSettings(QObject* parent);
    static AppSettings* create(QQmlEngine* engine, QJSEngine*) {
        return engineSingleton<AppSettings>(engine);
    }

    QString appearance() const;
    void setAppearance(const QString& value);
    QString language() const;
    void setLanguage(const QString& value);
    QString defaultFormat() const;
    void setDefaultFormat(const QString& value);
    bool preserveMusicTags() const;
    void setPreserveMusicTags(bool value);
    bool libraryGrid() const;
    void setLibraryGrid(bool value);
    QString librarySort() const;
    void setLibrarySort(const QString& value);

    bool dark() const;

signals:
    void appearanceChanged();
    void languageChanged();
    void defaultFormatChanged();
    void preserveMusicTagsChanged();
    void libraryGridChanged();
    void librarySortChanged();
    void darkChanged();

private:
    // Stores the value and emits `changed` when it differs from what was stored.
    void store(const QString& key, const QVariant& value, const QVariant& fallback,
               void (AppSettings::*changed)());

    DesktopColorScheme* m_desktop;
    bool m_dark = false;
};
