#include "AudioError.h"

#include "Localization.h"

AudioError::AudioError(Code code) : m_code(code), m_description(errorDescription().toUtf8()) {}

AudioError::AudioError(Code code, QString messageKey, QStringList argumentKeys)
    : m_code(code), m_messageKey(std::move(messageKey)), m_argumentKeys(std::move(argumentKeys)),
      m_description(errorDescription().toUtf8()) {}

QString AudioError::rawValue() const {
    return ::rawValue(m_code);
}

QString AudioError::errorDescription() const {
    if (m_messageKey.isEmpty())
        return L(QStringLiteral("error.") + rawValue());
    QString text = L(m_messageKey);
    for (const QString& key : m_argumentKeys)
        text = text.arg(L(key));
    return text;
}

const char* AudioError::what() const noexcept {
    return m_description.constData();
}
