#pragma once

#include "ConversionRecipe.h"
#include "MediaSource.h"

// The one conversion a shortcut intent asks for once every check before it has passed.
struct IntentJob {
    MediaSource source;
    ConversionRecipe recipe;
};
