#pragma once

#include "AudioError.h"

// The refusal of a shortcut intent while a job converts. It keeps the invalid-settings code that
// callers check; its text tells the person to try again later.
class QueueBusyError : public AudioError {
public:
    QueueBusyError() : AudioError(Code::invalidSettings, QStringLiteral("intent.busy")) {}
};
