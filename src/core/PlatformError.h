#pragma once

#include <QString>

#include <stdexcept>

// A failure of the file system or a library, carrying that library's own message
// (strerror, av_strerror, QFile::errorString, ...).
class PlatformError : public std::runtime_error {
public:
    explicit PlatformError(const QString& message, int errorNumber = 0)
        : std::runtime_error(message.toStdString()), m_message(message),
          m_errorNumber(errorNumber) {}

    QString message() const { return m_message; }
    // The errno the failure came with; 0 when it came from elsewhere.
    int errorNumber() const { return m_errorNumber; }
    // Whether the volume had no room left for the write (or the user's quota was spent).
    bool isOutOfSpace() const;

    // The message of errno, prefixed with what was being done.
    static PlatformError fromErrno(const QString& action, int error);

private:
    QString m_message;
    int m_errorNumber;
};
