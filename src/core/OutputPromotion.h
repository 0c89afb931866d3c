#pragma once

#include "LibraryItem.h"

// A pending move of a finished file into the library, as written to "OutputJournal".
struct OutputPromotion {
    LibraryItem item;
    QString temporaryName;
    QString sha256; // 64 lowercase hexadecimal characters
    std::optional<bool> fromLibrary;
};

Json toJson(const OutputPromotion& value);
void fromJson(const Json& json, OutputPromotion& value);
