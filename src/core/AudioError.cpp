#include "AudioError.h"

#include "Localization.h"

QString AudioError::rawValue() const {
    return ::rawValue(m_code);
}

QString AudioError::errorDescription() const {
    return L(QStringLiteral("error.") + rawValue());
}

const char* AudioError::what() const noexcept {
    return EnumNames<Code>::names[static_cast<std::size_t>(m_code)].data();
}
