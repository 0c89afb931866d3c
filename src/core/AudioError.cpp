#include "AudioError.h"

#include "Localization.h"

AudioError::AudioError(Code code) : AudioError(code, QStringLiteral("error.") + ::rawValue(code)) {}

AudioError::AudioError(Code code, QString textKey, QString argument)
    : m_code(code), m_textKey(std::move(textKey)), m_argument(std::move(argument)),
      m_description(errorDescription().toUtf8()) {}

QString AudioError::rawValue() const {
    return ::rawValue(m_code);
}

QString AudioError::errorDescription() const {
    const QString text = L(m_textKey);
    return m_argument.isNull() ? text : text.arg(m_argument);
}

const char* AudioError::what() const noexcept {
    return m_description.constData();
}
