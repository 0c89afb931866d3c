#pragma once

#include <QSettings>

// The user's preferences ("language", "appearance", "defaultFormat", ...) in one INI file under the
// user's configuration folder. Named explicitly, so it needs no application or organisation name
// set.
class UserDefaults : public QSettings {
public:
    UserDefaults()
        : QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Brevanta"),
                    QStringLiteral("Brevanta")) {}
};
