#pragma once

#include "AudioError.h"

// The refusal of a shortcut intent while a job converts. It keeps the invalid-settings code that
// callers check; only the command's text tells it apart, so a person knows to try again later.
class QueueBusyError : public AudioError {
public:
    QueueBusyError() : AudioError(Code::invalidSettings) {}
};
