/*
 * Computes option texts and changed recipes without storing anything: arguments come in by value
 * or const reference, and the caller assigns what is returned. The text lists must keep the order
 * of the value arrays in the header, because a picker's index is looked up in those arrays.
 * Formats, bitrates and bit depths get this by looping over the array, while sample rates and
 * channels are listed by hand.
 */
#include "FormatRules.h"

#include "Localization.h"

#include <cmath>

namespace FormatRules {

namespace {

constexpr double defaultTarget = -16;
constexpr qint64 defaultSize = 10'000'000;
constexpr double defaultPart = 30;
constexpr double bytesPerMegabyte = 1'000'000;
constexpr double largestMegabytes = 100'000;

// "Same as source", then the two choices.
QStringList keptOr(const QString& first, const QString& second) {
    // The first text stands for the value 0 that opens both sampleRates and channelCounts.
    return {L(QStringLiteral("source.keep")), first, second};
}

} // namespace

QStringList formatTexts() {
    QStringList texts;
    for (const OutputFormat format : formats)
        texts.append(formatTitle(format));
    return texts;
}

QStringList bitrateTexts() {
    QStringList texts;
    for (const qint64 bitrate : bitrates)
        texts.append(L(QStringLiteral("unit.kbps")).arg(bitrate));
    return texts;
}

QStringList bitDepthTexts() {
    QStringList texts;
    for (const qint64 depth : bitDepths)
        texts.append(L(QStringLiteral("unit.bit")).arg(depth));
    return texts;
}

QStringList sampleRateTexts() {
    const QString kHz = L(QStringLiteral("unit.khz"));
    // 44.1 goes through the interface locale for its decimal separator; 48 has none to translate.
    return keptOr(kHz.arg(interfaceLocale().toString(44.1)), kHz.arg(48));
}

QStringList channelTexts() {
    return keptOr(L(QStringLiteral("channel.mono")), L(QStringLiteral("channel.stereo")));
}

QList<ConversionRecipe> loudnessToggled(ConversionRecipe recipe, bool on) {
    if (!on) {
        recipe.targetLUFS.reset();
        return {recipe};
    }
    QList<ConversionRecipe> writes;
    // Each append stores a snapshot and the changes add up: the first recipe has only the new
    // target, the third has the target, peak normalisation off and gain 0.
    recipe.targetLUFS = defaultTarget;
    writes.append(recipe);
    recipe.peakNormalize = false;
    writes.append(recipe);
    recipe.gainDB = 0;
    writes.append(recipe);
    return writes;
}

ConversionRecipe sizeTargetToggled(ConversionRecipe recipe, bool on) {
    recipe.maxBytes = on ? std::optional<qint64>(defaultSize) : std::nullopt;
    return recipe;
}

ConversionRecipe splitToggled(ConversionRecipe recipe, bool on) {
    recipe.splitSeconds = on ? std::optional<double>(defaultPart) : std::nullopt;
    return recipe;
}

std::optional<qint64> sizeBytes(double megabytes) {
    // This test has to come before the conversion below, since turning a NaN into an integer is
    // undefined.
    if (!std::isfinite(megabytes))
        return std::nullopt;
    // Capping before the conversion keeps the product within qint64: 100,000 times 1,000,000 is
    // 100,000,000,000.
    if (megabytes > largestMegabytes)
        return qint64(largestMegabytes * bytesPerMegabyte);
    // A negative entry counts as 0, and 1.5 gives 1,500,000 bytes.
    return qint64(std::max(megabytes, 0.0) * bytesPerMegabyte);
}

double sizeMegabytes(const std::optional<qint64>& bytes) {
    return bytes ? double(*bytes) / bytesPerMegabyte : 0;
}

QList<AudioTrackInfo> extraTrackCandidates(const QList<MediaSource>& selected, qint64 trackIndex,
                                           bool merge) {
    if (merge || selected.isEmpty() || selected.first().tracks.size() < 2)
        return {};
    QList<AudioTrackInfo> candidates = selected.first().tracks;
    // Tracks are matched by id, not by position; an id that no track has removes nothing.
    candidates.removeIf([&](const AudioTrackInfo& track) { return track.id == trackIndex; });
    return candidates;
}

QList<qint64> toggledExtraTrack(const std::optional<QList<qint64>>& tracks, qint64 id, bool on) {
    QList<qint64> result = tracks.value_or(QList<qint64>());
    // Switching on does not look for an existing entry, so a repeated call adds a second copy;
    // removeAll() then clears both.
    if (on)
        result.append(id);
    else
        result.removeAll(id);
    return result;
}

QList<OutputFormat> extraFormatCandidates(OutputFormat format) {
    QList<OutputFormat> candidates;
    for (const OutputFormat other : formats) {
        if (other != format)
            candidates.append(other);
    }
    return candidates;
}

// The parameter formats hides the namespace's list of all formats inside this function.
QList<OutputFormat> toggledExtraFormat(QList<OutputFormat> formats, OutputFormat format, bool on) {
    if (on)
        formats.append(format);
    else
        formats.removeAll(format);
    return formats;
}

QString gainText(double gainDB, const QLocale& locale) {
    return L(QStringLiteral("unit.db")).arg(locale.toString(gainDB, 'f', 1));
}

} // namespace FormatRules
