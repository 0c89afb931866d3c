#pragma once

#include "AudioError.h"

#include <QString>

// The refusal of a preset name that no saved preset has. It keeps the invalid-settings code that
// callers check, and tells the person what is wrong instead of blaming the settings.
class UnknownPresetError : public AudioError {
public:
    explicit UnknownPresetError(QString name)
        : AudioError(Code::invalidSettings, QStringLiteral("intent.profile.unknown"),
                     {std::move(name)}) {}
};
