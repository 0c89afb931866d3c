#include "PlatformError.h"

#include <cstring>

PlatformError PlatformError::fromErrno(const QString& action, int error) {
    return PlatformError(
        action + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)), error);
}
