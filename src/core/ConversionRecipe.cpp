/*
 * Applies per-source adjustments to a recipe, checks its settings and converts it to and from
 * JSON. resolved() gives the recipe for one source, and validated() judges the values of the
 * recipe it is called on, so adjusted values are checked only when it is called on the resolved
 * copy. Comparison and JSON share one field table.
 */
#include "ConversionRecipe.h"

#include "AudioError.h"
#include "Localization.h"
#include "MediaSource.h"

#include <cmath>

namespace {

using R = ConversionRecipe;

// A setting added to the struct must be listed here as well, or two recipes differing only in it
// compare equal and it is lost when stored.
const auto fields = std::tuple{Field{"version", &R::version},
                               Field{"format", &R::format},
                               Field{"bitrate", &R::bitrate},
                               Field{"vbr", &R::vbr},
                               Field{"sampleRate", &R::sampleRate},
                               Field{"channels", &R::channels},
                               Field{"bitDepth", &R::bitDepth},
                               Field{"range", &R::range},
                               Field{"removeSelection", &R::removeSelection},
                               Field{"gainDB", &R::gainDB},
                               Field{"fadeIn", &R::fadeIn},
                               Field{"fadeOut", &R::fadeOut},
                               Field{"peakNormalize", &R::peakNormalize},
                               Field{"targetLUFS", &R::targetLUFS},
                               Field{"maxBytes", &R::maxBytes},
                               Field{"preserveTags", &R::preserveTags},
                               Field{"tags", &R::tags},
                               Field{"name", &R::name},
                               Field{"fastExtract", &R::fastExtract},
                               Field{"trackIndex", &R::trackIndex},
                               Field{"gapSeconds", &R::gapSeconds},
                               Field{"crossfadeSeconds", &R::crossfadeSeconds},
                               Field{"splitSeconds", &R::splitSeconds},
                               Field{"extraRanges", &R::extraRanges},
                               Field{"extraFormats", &R::extraFormats},
                               Field{"extraTracks", &R::extraTracks},
                               Field{"sourceAdjustments", &R::sourceAdjustments},
                               Field{"tagEdits", &R::tagEdits},
                               Field{"coverFile", &R::coverFile},
                               Field{"removeCover", &R::removeCover},
                               Field{"nameTemplate", &R::nameTemplate}};

// NaN fails every bound, so each test is written as the condition that must hold.
bool within(double value, double low, double high) {
    return value >= low && value <= high;
}

// A setting outside what it allows, named by the key of its label.
void require(bool condition, const char* labelKey) {
    // The label is looked up only on failure and becomes the message's argument, so each caller
    // passes a text key, not finished text.
    if (!condition)
        throw AudioError(AudioError::Code::invalidSettings, QStringLiteral("error.setting"),
                         {L(QString::fromLatin1(labelKey))});
}

// Two settings that each pass but cannot be used together.
void requireApart(bool apart, const char* firstKey, const char* secondKey) {
    // Both labels go into the message in the order given: a gap of 2 s with a crossfade of 1 s
    // passes the gap's label first.
    if (!apart)
        throw AudioError(AudioError::Code::invalidSettings,
                         QStringLiteral("error.settings.together"),
                         {L(QString::fromLatin1(firstKey)), L(QString::fromLatin1(secondKey))});
}

} // namespace

// Works on a copy and leaves this recipe unchanged; without an adjustment for the source, the copy
// is returned as it stands.
ConversionRecipe ConversionRecipe::resolved(const MediaSource& source) const {
    if (!sourceAdjustments)
        return *this;
    // Keys are compared as text, so the map must be keyed by exactly what uuidText() gives for the
    // source's id.
    const auto found = sourceAdjustments->constFind(uuidText(source.id));
    if (found == sourceAdjustments->cend())
        return *this;
    const SourceAdjustment& adjustment = found.value();
    ConversionRecipe result = *this;
    // The adjustment replaces these settings outright, defaults included: with a recipe gain of 3
    // and an adjustment gain of 0, the result has 0. Settings not assigned here, such as gaps,
    // tags and the loudness target, stay the recipe's.
    result.format = adjustment.format;
    result.bitrate = adjustment.bitrate;
    result.sampleRate = adjustment.sampleRate;
    result.channels = adjustment.channels;
    result.range = adjustment.range;
    result.removeSelection = adjustment.removeSelection;
    result.trackIndex = adjustment.trackIndex;
    result.gainDB = adjustment.gainDB;
    result.fadeIn = adjustment.fadeIn;
    result.fadeOut = adjustment.fadeOut;
    // Dropping the map marks the copy as resolved: a second resolved() call returns it unchanged.
    result.sourceAdjustments.reset();
    return result;
}

// Checks run from top to bottom and the first failure throws, so a recipe with several bad
// settings reports just one.
void ConversionRecipe::validated(double duration) const {
    if (range)
        range->validate(duration);
    require(sampleRate == 0 || sampleRate == 44100 || sampleRate == 48000, "sample.rate");
    require(channels >= 0 && channels <= 2, "channels");
    require(bitDepth == 16 || bitDepth == 24, "bit.depth");
    // Checked whatever the format is, so a lossless recipe must carry a listed bitrate too, such
    // as the default 192.
    require(bitrate == 64 || bitrate == 96 || bitrate == 128 || bitrate == 192 || bitrate == 256 ||
                bitrate == 320,
            "bitrate");
    require(within(gainDB, -24, 12), "gain");
    // A fade has no upper limit here and is not compared with the duration; infinity needs its own
    // test because it would pass fadeIn >= 0.
    require(std::isfinite(fadeIn) && fadeIn >= 0, "fade.in");
    require(std::isfinite(fadeOut) && fadeOut >= 0, "fade.out");
    require(within(gapSeconds, 0, 60), "gap.seconds");
    require(within(crossfadeSeconds, 0, 2), "crossfade.seconds");
    // Every join is either silence or an overlap; the assembly can make only one of them.
    requireApart(gapSeconds == 0 || crossfadeSeconds == 0, "gap.seconds", "crossfade.seconds");
    // A loudness target excludes the two other level settings: -14 passes with a gain of 0 and
    // peak normalising off, but is refused with a gain of 1.
    if (targetLUFS) {
        require(within(*targetLUFS, -30, -10), "normalize.target");
        requireApart(gainDB == 0, "normalize.lufs", "gain");
        requireApart(!peakNormalize, "normalize.lufs", "normalize.peak");
    }
    if (maxBytes) {
        // The limit is in bytes although its label speaks of megabytes; zero is refused, and no
        // limit is expressed by leaving the value absent.
        require(*maxBytes >= 1, "size.mb");
        if (!isLossy(format))
            throw AudioError(AudioError::Code::invalidSettings,
                             QStringLiteral("error.size.lossless"),
                             {L(QStringLiteral("size.target"))});
    }
    // Absent means no splitting and skips the test; 0.1 s passes, while 0.05 s, NaN and infinity
    // are refused.
    if (splitSeconds)
        require(std::isfinite(*splitSeconds) && *splitSeconds >= 0.1, "split.seconds");
}

bool ConversionRecipe::operator==(const ConversionRecipe& other) const {
    return fieldsEqual(*this, other, fields);
}

Json toJson(const ConversionRecipe& value) {
    return encodeFields(value, fields);
}
void fromJson(const Json& json, ConversionRecipe& value) {
    decodeFields(json, value, fields);
}
