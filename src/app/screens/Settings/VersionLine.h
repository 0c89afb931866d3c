#pragma once

#include <QString>

// The version as the settings screen shows it: the release, then the build number in
// parentheses ("1.0.0 (42)"). A missing part is empty text, so nothing at all gives " ()".
QString versionLine(const QString& release, const QString& build);

// The line of this build: the project's version and the build number compiled in.
QString shippedVersionLine();
