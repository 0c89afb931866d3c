#pragma once

#include "EnumNames.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>

// The error all work throws for its own checks; its message, what() included, is the localised
// "error.<code>", so that no place that shows an error can show the bare code.
class AudioError : public std::exception {
public:
    enum class Code {
        noAudio,
        protectedMedia,
        unsupported,
        corrupt,
        invalidRange,
        invalidSettings,
        diskFull,
        encode,
        validation,
        impossibleSize,
        cancelled,
        missingSource,
        metadata,
        tooManyOutputs,
    };

    explicit AudioError(Code code);
    // The same code with a message that names what is at fault: the text of `messageKey`, its
    // placeholders filled in order with the texts of `argumentKeys` (labels of settings).
    AudioError(Code code, QString messageKey, QStringList argumentKeys = {});

    Code code() const { return m_code; }
    QString rawValue() const;
    QString errorDescription() const;
    const char* what() const noexcept override;

private:
    Code m_code;
    QString m_messageKey; // empty for the code's own message
    QStringList m_argumentKeys;
    QByteArray m_description; // UTF-8, in the language current when the error was made
};

template <> struct EnumNames<AudioError::Code> {
    static constexpr std::array<std::string_view, 14> names{
        "noAudio",         "protectedMedia", "unsupported", "corrupt",       "invalidRange",
        "invalidSettings", "diskFull",       "encode",      "validation",    "impossibleSize",
        "cancelled",       "missingSource",  "metadata",    "tooManyOutputs"};
};
