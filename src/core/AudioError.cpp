#include "AudioError.h"

#include "Localization.h"

AudioError::AudioError(Code code) : m_code(code), m_description(errorDescription().toUtf8()) {}

QString AudioError::rawValue() const {
    return ::rawValue(m_code);
}

QString AudioError::errorDescription() const {
    return L(QStringLiteral("error.") + rawValue());
}

const char* AudioError::what() const noexcept {
    return m_description.constData();
}
