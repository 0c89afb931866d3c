/*
 * Builds the version text; both macros must expand to string literals, as QStringLiteral requires.
 */
#include "VersionLine.h"

QString versionLine(const QString& release, const QString& build) {
    return release + QStringLiteral(" (") + build + QLatin1Char(')');
}

QString shippedVersionLine() {
    return versionLine(QStringLiteral(BREVANTA_VERSION), QStringLiteral(BREVANTA_BUILD_NUMBER));
}
