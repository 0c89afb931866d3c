#pragma once

#include "ConversionRecipe.h"

#include <QString>

// A recipe in one line, in the interface language: the format's title and, for a lossy format,
// the bit rate ("MP3 · 192 kbps"), otherwise the bit depth ("WAV · 24 bit").
QString recipeSummary(const ConversionRecipe& recipe);
