#pragma once

#include "AudioError.h"

// A file whose name is not valid UTF-8 (an old archive's Latin-1, say): the name reached us with
// replacement characters, so the file cannot be found by it. Renaming it is the way out.
class UnreadableNameError : public AudioError {
public:
    UnreadableNameError()
        : AudioError(Code::missingSource, QStringLiteral("error.unreadableName")) {}
};
