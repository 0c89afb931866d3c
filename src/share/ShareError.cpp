/*
 * Builds the exception's message, either a fixed word with the code's number or the path followed
 * by strerror's text.
 */
#include "ShareError.h"

#include <cstring>

ShareError::ShareError(Code code) : ShareError(code, "Brevanta " + std::to_string(int(code))) {}

ShareError::ShareError(Code code, const std::string& message)
    : std::runtime_error(message), m_code(code) {}

ShareError ShareError::fromErrno(int error, const QString& path) {
    return {platform, path.toStdString() + ": " + std::strerror(error)};
}
