#include "ExportError.h"

#include "Localization.h"

#include <QDir>

#include <cerrno>
#include <cstring>

namespace {

QString reason(int errorNumber) {
    switch (errorNumber) {
    case EROFS:
        return L(QStringLiteral("export.failed.readOnly"));
    case EACCES:
    case EPERM:
        return L(QStringLiteral("export.failed.permission"));
    case ENOSPC:
    case EDQUOT:
        return L(QStringLiteral("export.failed.full"));
    case ENOENT:
    case ENOTDIR:
        return L(QStringLiteral("export.failed.missing"));
    default:
        return L(QStringLiteral("export.failed.other"))
            .arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
    }
}

// A name or path in its own direction, so that a right-to-left sentence around it leaves its
// order alone (first strong isolate ... pop directional isolate).
QString isolated(const QString& text) {
    return QChar(0x2068) + text + QChar(0x2069);
}

} // namespace

ExportError::ExportError(const QString& name, const QString& folder, int errorNumber)
    : m_errorNumber(errorNumber),
      m_message(
          L(QStringLiteral("export.failed"))
              .arg(isolated(name), isolated(QDir::toNativeSeparators(folder)), reason(errorNumber))
              .toUtf8()) {}
