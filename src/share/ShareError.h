#pragma once

#include <QString>

#include <stdexcept>

// Why a share failed. The person sees a reason for each code, never the code itself.
class ShareError : public std::runtime_error {
public:
    enum Code {
        platform = 0,      // the OS's own message
        tooManyFiles = 1,  // an attachment met after 100 files were taken
        notAFile = 2,      // the attachment does not name a local file
        badSize = 3,       // not a regular file of 1 to 500,000,000 bytes
        nothingShared = 4, // no attachment gave a file
    };

    explicit ShareError(Code code);
    // A failure of the OS, with its own message.
    static ShareError fromErrno(int error, const QString& path);

    Code code() const { return m_code; }

private:
    ShareError(Code code, const std::string& message);

    Code m_code;
};
