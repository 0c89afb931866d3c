/*
 * Copies the per-source settings out of a recipe, compares adjustments and converts them to and
 * from JSON. One field table serves comparison, encoding and decoding, so a new member has to be
 * added there as well as to fromRecipe.
 */
#include "SourceAdjustment.h"

#include "ConversionRecipe.h"

namespace {

const auto fields = std::tuple{Field{"range", &SourceAdjustment::range},
                               Field{"removeSelection", &SourceAdjustment::removeSelection},
                               Field{"trackIndex", &SourceAdjustment::trackIndex},
                               Field{"gainDB", &SourceAdjustment::gainDB},
                               Field{"fadeIn", &SourceAdjustment::fadeIn},
                               Field{"fadeOut", &SourceAdjustment::fadeOut},
                               Field{"format", &SourceAdjustment::format},
                               Field{"bitrate", &SourceAdjustment::bitrate},
                               Field{"sampleRate", &SourceAdjustment::sampleRate},
                               Field{"channels", &SourceAdjustment::channels}};

} // namespace

SourceAdjustment SourceAdjustment::fromRecipe(const ConversionRecipe& recipe) {
    // Values are matched to members by position, so this order must follow the declarations in the
    // struct. Swapping bitrate and trackIndex, both qint64, would still compile and mix up the
    // two.
    return SourceAdjustment{recipe.range,   recipe.removeSelection, recipe.trackIndex,
                            recipe.gainDB,  recipe.fadeIn,          recipe.fadeOut,
                            recipe.format,  recipe.bitrate,         recipe.sampleRate,
                            recipe.channels};
}

bool SourceAdjustment::operator==(const SourceAdjustment& other) const {
    return fieldsEqual(*this, other, fields);
}

Json toJson(const SourceAdjustment& value) {
    return encodeFields(value, fields);
}
void fromJson(const Json& json, SourceAdjustment& value) {
    decodeFields(json, value, fields);
}
