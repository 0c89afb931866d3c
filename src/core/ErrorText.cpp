#include "ErrorText.h"

#include "AudioError.h"
#include "PlatformError.h"

QString errorText(const std::exception& error) {
    if (const auto* audio = dynamic_cast<const AudioError*>(&error))
        return audio->errorDescription();
    if (const auto* platform = dynamic_cast<const PlatformError*>(&error))
        return platform->message();
    return QString::fromUtf8(error.what());
}
