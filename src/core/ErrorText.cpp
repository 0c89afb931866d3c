/*
 * Chooses an error's message by its dynamic type, with what() as the fallback. The exception_ptr
 * overload rethrows the kept error to regain its type, then passes it to the other.
 */
#include "ErrorText.h"

#include "AudioError.h"
#include "CancellationError.h"
#include "Localization.h"
#include "PlatformError.h"

QString errorText(const std::exception& error) {
    if (const auto* audio = dynamic_cast<const AudioError*>(&error))
        return audio->errorDescription();
    if (dynamic_cast<const CancellationError*>(&error))
        return L(QStringLiteral("error.cancelled"));
    if (const auto* platform = dynamic_cast<const PlatformError*>(&error);
        platform && platform->isOutOfSpace())
        return AudioError(AudioError::Code::diskFull).errorDescription();
    return QString::fromUtf8(error.what());
}

QString errorText(const std::exception_ptr& error) {
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return errorText(caught);
    } catch (...) {
        // A thrown value that is no std::exception has no message to read.
        return {};
    }
}
