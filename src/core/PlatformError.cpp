/*
 * Builds exceptions from errno values, joining the action and the system's text, and recognises
 * the out-of-space ones.
 */
#include "PlatformError.h"

#include <cerrno>
#include <cstring>

bool PlatformError::isOutOfSpace() const {
    return m_errorNumber == ENOSPC || m_errorNumber == EDQUOT;
}

PlatformError PlatformError::fromErrno(const QString& action, int error) {
    return PlatformError(
        action + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)), error);
}
