/*
 * Computes what the editor shows and how its edits land, from arguments alone and with no stored
 * state. Trim edits come in two kinds: typed values may be refused, while handle moves always
 * yield a range. Both clamp first against the opposite end, then against the outer bound, and the
 * slider bounds follow the same gap. The reordering functions work on a copy and return nothing
 * rather than a partly applied move.
 */
#include "EditorRules.h"

#include "UuidText.h"

#include <algorithm>
#include <cmath>

namespace EditorRules {

namespace {

// The least distance between the two ends of a trim range.
constexpr double gap = 0.001;

} // namespace

double duration(const QList<MediaSource>& selected, qint64 trackIndex) {
    if (selected.isEmpty())
        return 0;
    const QList<AudioTrackInfo>& tracks = selected.first().tracks;
    if (trackIndex < 0 || trackIndex >= tracks.size())
        return 0;
    return tracks[trackIndex].duration;
}

QString identity(const QList<MediaSource>& selected, qint64 trackIndex) {
    const QString id = selected.isEmpty() ? QString() : uuidText(selected.first().id);
    return id + QLatin1Char('-') + QString::number(trackIndex);
}

QList<Section> visibleSections(bool wide, bool hasSelection, bool merge) {
    QList<Section> sections;
    // The two flags act independently: a wide layout without a selection gives an empty list,
    // while a narrow one gives only the sources.
    if (!wide)
        sections.append(Section::sources);
    if (!hasSelection)
        return sections;
    sections.append(
        {Section::listen, Section::trim, Section::format, Section::advanced, Section::metadata});
    if (merge)
        sections.append(Section::merge);
    sections.append({Section::presets, Section::summary});
    return sections;
}

// Merging is tested first, so it has one title at every text size.
QString convertTitleKey(bool merge, bool largeText) {
    if (merge)
        return QStringLiteral("merge.action");
    return largeText ? QStringLiteral("convert") : QStringLiteral("convert.action");
}

QString convertLabelKey(bool merge) {
    return merge ? QStringLiteral("merge.action") : QStringLiteral("convert.action");
}

bool convertEnabled(bool hasSelection, bool converting) {
    return hasSelection && !converting;
}

QString titleKey(bool merge) {
    return merge ? QStringLiteral("audio.merge") : QStringLiteral("edit");
}

std::optional<double> parseNumber(const QString& text, const QLocale& locale) {
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString numberText(double value, const QLocale& locale) {
    // The 'f' format keeps exponents out of the field, so 0.00001 is not shown as 1e-05.
    return locale.toString(value, 'f', QLocale::FloatingPointShortest);
}

std::optional<AudioRange> typedStart(double seconds, const AudioRange& range) {
    if (!std::isfinite(seconds))
        return std::nullopt;
    const double end = range.endSeconds();
    // With a range of 2 to 10 s, a typed 12 becomes 9.999. If the end is 0.0005, the limit is
    // -0.0005 and the check below lifts it to 0.
    double start = std::min(seconds, end - gap);
    if (start < 0)
        start = 0;
    return AudioRange::fromSeconds(start, end);
}

std::optional<AudioRange> typedEnd(double seconds, const AudioRange& range, double duration) {
    if (!std::isfinite(seconds))
        return std::nullopt;
    const double start = range.startSeconds();
    // With a start of 2 s and a duration of 10 s, a typed 1 becomes 2.001 and a typed 15 becomes
    // 10. A start of 9.9995 asks for 10.0005 and is cut to 10, so the gap may shrink at the very
    // end.
    double end = std::max(seconds, start + gap);
    if (end > duration)
        end = duration;
    return AudioRange::fromSeconds(start, end);
}

SliderBounds startSliderBounds(const AudioRange& range) {
    // The outer maximum keeps the upper bound above 0 for tiny ranges: an end of 10 gives 0 to
    // 9.999, an end of 0.0005 gives 0 to 0.001.
    return {0, std::max(range.endSeconds() - gap, gap)};
}

SliderBounds endSliderBounds(const AudioRange& range, double duration) {
    // The minimum keeps `from` from passing `to`: a start of 9.9995 in 10 s gives 10 to 10.
    return {std::min(range.startSeconds() + gap, duration), duration};
}

AudioRange adjustStart(double seconds, const AudioRange& range) {
    const double end = range.endSeconds();
    // NaN needs its own branch because std::min would return it and the check below would let it
    // through. Infinities need none: they clamp to the nearest limit.
    double start = std::isnan(seconds) ? 0 : std::min(seconds, end - gap);
    if (start < 0)
        start = 0;
    return AudioRange::fromSeconds(start, end);
}

AudioRange adjustEnd(double seconds, const AudioRange& range, double duration) {
    const double start = range.startSeconds();
    // std::max would hand a NaN first argument back, so it is replaced by the lowest allowed end
    // before the duration cap.
    double end = std::isnan(seconds) ? start + gap : std::max(seconds, start + gap);
    if (end > duration)
        end = duration;
    return AudioRange::fromSeconds(start, end);
}

double handleStep(double visible, bool large) {
    // A `visible` of 0.03 keeps 0.1, while 2.5 goes through 1 to 10, or 100 with the larger step.
    double step = 0.1;
    // A step past the longest time a range holds would move nothing further.
    while (step < visible && step < AudioRange::longestSeconds)
        step *= 10;
    return large ? 10 * step : step;
}

std::optional<QList<MediaSource>> movedBy(const QList<MediaSource>& sources, const QUuid& id,
                                          qsizetype offset) {
    const auto found = std::find_if(sources.cbegin(), sources.cend(),
                                    [&](const MediaSource& source) { return source.id == id; });
    if (found == sources.cend())
        return std::nullopt;
    const qsizetype from = found - sources.cbegin();
    const qsizetype to = from + offset;
    if (to < 0 || to >= sources.size())
        return std::nullopt;
    QList<MediaSource> moved = sources;
    // Exchanges the two rows and leaves those between them in place: moving A by 1 in A, B, C
    // gives B, A, C.
    moved.swapItemsAt(from, to);
    return moved;
}

std::optional<QList<MediaSource>> movedTo(const QList<MediaSource>& sources,
                                          const QList<qsizetype>& rows, qsizetype destination) {
    if (destination < 0 || destination > sources.size())
        return std::nullopt;
    // One bad row refuses the whole move, so the loop below can rely on each entry naming a
    // source.
    if (std::any_of(rows.cbegin(), rows.cend(),
                    [&](qsizetype row) { return row < 0 || row >= sources.size(); }))
        return std::nullopt;
    QList<MediaSource> moving;
    QList<MediaSource> staying;
    // The destination counts rows of the old list, so each moved row ahead of it lowers the
    // insertion point by one. Moving rows 0 and 2 of A, B, C, D to 3 leaves B, D, inserts at 3 - 2
    // = 1 and gives B, A, C, D.
    qsizetype insertAt = destination;
    for (qsizetype row = 0; row < sources.size(); ++row) {
        // Walking the sources rather than `rows` keeps the moved ones in list order and takes a
        // row named twice only once.
        if (rows.contains(row)) {
            moving.append(sources[row]);
            if (row < destination)
                --insertAt;
        } else {
            staying.append(sources[row]);
        }
    }
    for (qsizetype i = 0; i < moving.size(); ++i)
        staying.insert(insertAt + i, moving[i]);
    return staying;
}

} // namespace EditorRules
