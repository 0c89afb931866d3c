#pragma once

#include "AudioError.h"

// A file to import that is not there (a wrong name, or moved or deleted since it was chosen).
class MissingFileError : public AudioError {
public:
    MissingFileError() : AudioError(Code::missingSource, QStringLiteral("error.fileNotFound")) {}
};
