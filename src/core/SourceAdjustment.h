/*
 * Declares a value type for per-source overrides, with comparison and JSON conversion.
 */
#pragma once

#include "AudioRange.h"
#include "OutputFormat.h"

#include <optional>

// Naming the type is enough here, since fromRecipe takes it by reference.
struct ConversionRecipe;

// An override of the ten per-source settings of a recipe.
struct SourceAdjustment {
    // Member order matters: fromRecipe fills the struct by position.
    std::optional<AudioRange> range;
    bool removeSelection = false;
    qint64 trackIndex = 0;
    double gainDB = 0;
    double fadeIn = 0;
    double fadeOut = 0;
    OutputFormat format = OutputFormat::mp3;
    qint64 bitrate = 0;
    double sampleRate = 0;
    qint64 channels = 0;

    static SourceAdjustment fromRecipe(const ConversionRecipe& recipe);

    bool operator==(const SourceAdjustment& other) const;
};

Json toJson(const SourceAdjustment& value);
void fromJson(const Json& json, SourceAdjustment& value);
