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

} // namespace

ExportError::ExportError(const QString& name, const QString& folder, int errorNumber)
    : m_errorNumber(errorNumber),
      m_message(L(QStringLiteral("export.failed"))
                    .arg(name, QDir::toNativeSeparators(folder), reason(errorNumber))
                    .toUtf8()) {}
