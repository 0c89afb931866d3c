/*
 * Builds an error's message from a text key and arguments, and keeps a UTF-8 copy so that what()
 * can hand out a pointer that lives as long as the error.
 */
#include "AudioError.h"

#include "Localization.h"

AudioError::AudioError(Code code) : AudioError(code, QStringLiteral("error.") + ::rawValue(code)) {}

// The description is built from the key and arguments, so m_description must stay declared after
// both.
AudioError::AudioError(Code code, QString textKey, QStringList arguments)
    : m_code(code), m_textKey(std::move(textKey)), m_arguments(std::move(arguments)),
      m_description(errorDescription().toUtf8()) {}

QString AudioError::rawValue() const {
    return ::rawValue(m_code);
}

QString AudioError::errorDescription() const {
    QString text = L(m_textKey);
    for (const QString& argument : m_arguments)
        text = text.arg(argument);
    return text;
}

const char* AudioError::what() const noexcept {
    return m_description.constData();
}
