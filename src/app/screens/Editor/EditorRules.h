#pragma once

#include "AudioRange.h"
#include "MediaSource.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QUuid>

#include <optional>

// The editor's rules as plain functions of what the editor shows; the controller binds them to
// the app model and the view binds to the controller.
namespace EditorRules {

// The form's sections, in the order they stand.
enum class Section { sources, listen, trim, format, advanced, metadata, merge, presets, summary };

// Seconds of the recipe's track of the first selected source; 0 without a selection or when the
// index names no track of it.
double duration(const QList<MediaSource>& selected, qint64 trackIndex);

// What the waveform is drawn for: the first selected source's id, "-" and the track index; only
// "-" and the index without a selection.
QString identity(const QList<MediaSource>& selected, qint64 trackIndex);

// The sections the form holds, in order; `wide` puts the sources in the sidebar instead. Without a
// selection the form holds at most the sources, and the empty state takes the rest's place.
QList<Section> visibleSections(bool wide, bool hasSelection, bool merge);

// Keys of the convert button's title and accessible name; `largeText` is an accessibility text
// size, where the short title fits better.
QString convertTitleKey(bool merge, bool largeText);
QString convertLabelKey(bool merge);
bool convertEnabled(bool hasSelection, bool converting);
QString titleKey(bool merge);

// A number typed under the locale; nothing for text that is no number, and for NaN and the
// infinities, which QLocale reads from "nan" and "inf".
std::optional<double> parseNumber(const QString& text, const QLocale& locale);
// The number as a field shows it under the locale: as few digits as read back the same.
QString numberText(double value, const QLocale& locale);

// A typed start or end: at least 1 ms short of the other end, then within 0 ... duration, the
// outer bound applied last. NaN and the infinities give nothing: such an entry changes nothing.
std::optional<AudioRange> typedStart(double seconds, const AudioRange& range);
std::optional<AudioRange> typedEnd(double seconds, const AudioRange& range, double duration);

// The trim sliders' bounds, which keep a dragged value in range by themselves.
struct SliderBounds {
    double from = 0;
    double to = 0;
    bool operator==(const SliderBounds&) const = default;
};
SliderBounds startSliderBounds(const AudioRange& range);
SliderBounds endSliderBounds(const AudioRange& range, double duration);

// A waveform handle moved to `seconds`. The start stays 1 ms short of the end and then at 0 or
// later, so a range shorter than 1 ms never gives a negative start; the end stays 1 ms past the
// start and then within the duration. A time that is no number counts as the lowest allowed.
AudioRange adjustStart(double seconds, const AudioRange& range);
AudioRange adjustEnd(double seconds, const AudioRange& range, double duration);

// How far one key press moves a waveform handle: the shortest of 0.1 s, 1 s, 10 s and so on that
// is at least `visible` seconds (the least move that shows at the waveform's zoom), or ten of
// those with the larger step. A handle that moved less would seem not to move at all.
double handleStep(double visible, bool large);

// The order after moving the source `offset` places; nothing when it names no source or would
// leave the list.
std::optional<QList<MediaSource>> movedBy(const QList<MediaSource>& sources, const QUuid& id,
                                          qsizetype offset);

// The order after moving the rows at `rows` to stand before the row `destination` (the count for
// the end), as a list's drag does; nothing when a row or the destination is outside the list.
std::optional<QList<MediaSource>> movedTo(const QList<MediaSource>& sources,
                                          const QList<qsizetype>& rows, qsizetype destination);

} // namespace EditorRules
