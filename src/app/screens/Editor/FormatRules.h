#pragma once

#include "ConversionRecipe.h"
#include "MediaSource.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <algorithm>

#include <array>
#include <optional>

// The format and advanced sections' rules. A toggle's effect is the list of recipes to assign one
// after the other, each a draft save of its own.
namespace FormatRules {

inline constexpr std::array<qint64, 6> bitrates{64, 96, 128, 192, 256, 320};
inline constexpr std::array<qint64, 2> bitDepths{16, 24};
inline constexpr std::array<double, 3> sampleRates{0, 44100, 48000};
inline constexpr std::array<qint64, 3> channelCounts{0, 1, 2};

// The gain slider's span and step, in dB.
inline constexpr double gainLowest = -24;
inline constexpr double gainHighest = 12;
inline constexpr double gainStep = 0.5;

// The pickers' option texts, in the order of their values above (formats in declaration order).
QStringList formatTexts();
QStringList bitrateTexts();
QStringList bitDepthTexts();
QStringList sampleRateTexts();
QStringList channelTexts();

// The position of `value` among `options`, -1 when it is none of them.
template <typename Options, typename Value> int optionIndex(const Options& options, Value value) {
    const auto found = std::find(options.cbegin(), options.cend(), value);
    return found == options.cend() ? -1 : int(found - options.cbegin());
}

// The option at `index`, nothing when the index names none.
template <typename Options>
std::optional<typename Options::value_type> option(const Options& options, int index) {
    if (index < 0 || index >= int(options.size()))
        return std::nullopt;
    return options[std::size_t(index)];
}

inline constexpr auto formats = allCases<OutputFormat>();

// On: the target at -16 LUFS, then peak normalisation off, then the gain at 0 (three writes).
// Off: the target gone; peak and gain stay.
QList<ConversionRecipe> loudnessToggled(ConversionRecipe recipe, bool on);
// On: 10,000,000 bytes; off: none.
ConversionRecipe sizeTargetToggled(ConversionRecipe recipe, bool on);
// On: parts of 30 s; off: none.
ConversionRecipe splitToggled(ConversionRecipe recipe, bool on);

// Decimal megabytes to bytes: 0 and up, at most 100,000 MB, truncated. NaN and the infinities
// give nothing: such an entry changes nothing.
std::optional<qint64> sizeBytes(double megabytes);
// What the size field shows: 0 while there is no target.
double sizeMegabytes(const std::optional<qint64>& bytes);

// The tracks of the first selected source that can be converted as outputs of their own: every
// track but the chosen one, in stored order; none while merging or with one track.
QList<AudioTrackInfo> extraTrackCandidates(const QList<MediaSource>& selected, qint64 trackIndex,
                                           bool merge);
// The list after a track toggle: appended when on, every copy removed when off; an absent list
// counts as empty and the result is stored even when empty.
QList<qint64> toggledExtraTrack(const std::optional<QList<qint64>>& tracks, qint64 id, bool on);

// Every format but the main one, in declaration order.
QList<OutputFormat> extraFormatCandidates(OutputFormat format);
QList<OutputFormat> toggledExtraFormat(QList<OutputFormat> formats, OutputFormat format, bool on);

// "-3.5 dB": one fraction digit in the locale's number format.
QString gainText(double gainDB, const QLocale& locale);

} // namespace FormatRules
