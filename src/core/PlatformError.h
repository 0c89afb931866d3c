#pragma once

#include <QString>

#include <stdexcept>

// A failure of the file system or a library, carrying that library's own message
// (strerror, av_strerror, QFile::errorString, ...).
class PlatformError : public std::runtime_error {
public:
    explicit PlatformError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}

    QString message() const { return m_message; }

    // The message of errno, prefixed with what was being done.
    static PlatformError fromErrno(const QString& action, int error);

private:
    QString m_message;
};
