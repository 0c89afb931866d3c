#pragma once

#include "EnumNames.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>

// The error all work throws for its own checks; its message, what() included, is the localised
// "error.<code>" (or a subclass's more particular text), so that no place that shows an error can
// show the bare code.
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
    // The code told by a text of its own, where the code's general message would mislead or
    // should name what is at fault; `arguments` fill the text's placeholders in order.
    AudioError(Code code, QString textKey, QStringList arguments = {});

    Code code() const { return m_code; }
    QString rawValue() const;
    QString errorDescription() const;
    const char* what() const noexcept override;

private:
    Code m_code;
    QString m_textKey;
    QStringList m_arguments;
    QByteArray m_description; // UTF-8, in the language current when the error was made
};

template <> struct EnumNames<AudioError::Code> {
    static constexpr std::array<std::string_view, 14> names{
        "noAudio",         "protectedMedia", "unsupported", "corrupt",       "invalidRange",
        "invalidSettings", "diskFull",       "encode",      "validation",    "impossibleSize",
        "cancelled",       "missingSource",  "metadata",    "tooManyOutputs"};
};
