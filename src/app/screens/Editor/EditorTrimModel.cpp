/*
 * Shows the recipe's trim range as numbers and texts, and turns edits into whole recipes: an edit
 * copies recipe(), alters one field and hands the copy to write(). Typing, sliding and the on/off
 * switch all end in setRange(). Typing and the switch call checkpoint() before that write, so the
 * undo point precedes the change; the other edits call none here.
 */
#include "EditorTrimModel.h"

#include "AppModel.h"
#include "DisplayText.h"
#include "EditorModel.h"
#include "Localization.h"

#include <cmath>

double EditorTrimModel::duration() const {
    return EditorRules::duration(selected(), recipe().trackIndex);
}

void EditorTrimModel::setRange(const std::optional<AudioRange>& range) {
    if (!app())
        return;
    ConversionRecipe changed = recipe();
    changed.range = range;
    write(changed);
}

// A NaN or infinite bound leaves the stored range as it was, so fromSeconds() gets finite numbers
// only.
void EditorTrimModel::setRangeUnlessBad(double start, double end) {
    if (std::isfinite(start) && std::isfinite(end))
        setRange(AudioRange::fromSeconds(start, end));
}

void EditorTrimModel::checkpoint() {
    if (editor())
        editor()->checkpoint();
}

void EditorTrimModel::setTrimEnabled(bool enabled) {
    // Setting the value it already has must stop here, or it would add an undo point and reset a
    // narrowed range to the whole track.
    if (!app() || enabled == trimEnabled())
        return;
    checkpoint();
    setRange(enabled ? std::optional(AudioRange::fromSeconds(0, duration())) : std::nullopt);
}

void EditorTrimModel::setRemoveSelection(bool remove) {
    if (!app() || remove == removeSelection())
        return;
    ConversionRecipe changed = recipe();
    changed.removeSelection = remove;
    write(changed);
}

bool EditorTrimModel::trimDetailsVisible() const {
    return hasRange() && duration() > 0;
}

double EditorTrimModel::rangeStart() const {
    return range() ? range()->startSeconds() : 0;
}

// Without a range, start and end read 0 and duration(), so the pair spans the whole track.
double EditorTrimModel::rangeEnd() const {
    return range() ? range()->endSeconds() : duration();
}

EditorRules::SliderBounds EditorTrimModel::startBounds() const {
    return range() ? EditorRules::startSliderBounds(*range()) : EditorRules::SliderBounds{};
}

EditorRules::SliderBounds EditorTrimModel::endBounds() const {
    return range() ? EditorRules::endSliderBounds(*range(), duration())
                   : EditorRules::SliderBounds{};
}

QString EditorTrimModel::startText() const {
    return range() ? deviceNumber(range()->startSeconds()) : QString();
}

QString EditorTrimModel::endText() const {
    return range() ? deviceNumber(range()->endSeconds()) : QString();
}

QStringList EditorTrimModel::extraRangeTexts() const {
    QStringList texts;
    for (const AudioRange& extra : recipe().extraRanges)
        texts.append(L(QStringLiteral("range.span"))
                         .arg(timeText(extra.startSeconds()), timeText(extra.endSeconds())));
    return texts;
}

void EditorTrimModel::typeStart(const QString& text) {
    const std::optional<double> seconds = typed(text);
    // Here start is a complete range, not a number. It stays empty when the text did not parse or
    // no range is set, and then neither the undo point nor the write happens.
    if (const auto start =
            seconds && range() ? EditorRules::typedStart(*seconds, *range()) : std::nullopt) {
        checkpoint();
        setRange(start);
    }
}

void EditorTrimModel::typeEnd(const QString& text) {
    const std::optional<double> seconds = typed(text);
    if (const auto end = seconds && range() ? EditorRules::typedEnd(*seconds, *range(), duration())
                                            : std::nullopt) {
        checkpoint();
        setRange(end);
    }
}

void EditorTrimModel::slideStart(double seconds) {
    // The end that is not dragged is carried over from the stored range; with trimming off a slide
    // does nothing.
    if (const std::optional<AudioRange> current = range())
        setRangeUnlessBad(seconds, current->endSeconds());
}

void EditorTrimModel::slideEnd(double seconds) {
    if (const std::optional<AudioRange> current = range())
        setRangeUnlessBad(current->startSeconds(), seconds);
}

void EditorTrimModel::setSelection(double start, double end) {
    setRangeUnlessBad(start, end);
}

void EditorTrimModel::addRange() {
    const std::optional<AudioRange> current = range();
    if (!current)
        return;
    ConversionRecipe changed = recipe();
    // The main range stays set and duplicates are not checked for, so adding twice without moving
    // it appends the same span twice.
    changed.extraRanges.append(*current);
    write(changed);
}

void EditorTrimModel::removeExtraRange(int index) {
    if (index < 0 || index >= recipe().extraRanges.size())
        return;
    ConversionRecipe changed = recipe();
    changed.extraRanges.removeAt(index);
    write(changed);
}
