/*
 * Translates between the recipe's stored values and what pickers, switches and text fields show.
 * Getters work from the current recipe, while setters build a changed one and pass it to write().
 * Input that names no option or gives no number is dropped without a write. The two switch lists
 * are held copies instead, refilled by updateExtras when the base class emits changed.
 */
#include "EditorFormatModel.h"

#include "EnumNames.h"
#include "FormatRules.h"
#include "Localization.h"

#include <QLocale>

#include <algorithm>

namespace {

// Shown in the target and part length fields while the recipe stores no value; showing them writes
// nothing.
constexpr double defaultTarget = -16;
constexpr double defaultPart = 30;

} // namespace

using FormatRules::option;
using FormatRules::optionIndex;

EditorFormatModel::EditorFormatModel(QObject* parent) : EditorSectionModel(parent) {
    // The connection keeps the switch lists in step with the recipe; the direct call below fills
    // them before the first signal arrives.
    connect(this, &EditorSectionModel::changed, this, &EditorFormatModel::updateExtras);
    updateExtras();
}

int EditorFormatModel::formatIndex() const {
    return optionIndex(FormatRules::formats, recipe().format);
}

void EditorFormatModel::setFormatIndex(int index) {
    // An index that yields no option, such as the -1 of a picker without a choice, leaves the
    // recipe as it is.
    if (const auto value = option(FormatRules::formats, index))
        set(&ConversionRecipe::format, *value);
}

bool EditorFormatModel::lossy() const {
    return isLossy(recipe().format);
}

// Depends on the format alone. Switching the format through setFormatIndex leaves the vbr field
// itself untouched.
bool EditorFormatModel::vbrVisible() const {
    return recipe().format == OutputFormat::mp3;
}

bool EditorFormatModel::fastExtractVisible() const {
    return recipe().format == OutputFormat::m4a;
}

int EditorFormatModel::bitrateIndex() const {
    return optionIndex(FormatRules::bitrates, recipe().bitrate);
}

void EditorFormatModel::setBitrateIndex(int index) {
    if (const auto value = option(FormatRules::bitrates, index))
        set(&ConversionRecipe::bitrate, *value);
}

void EditorFormatModel::setVbr(bool vbr) {
    set(&ConversionRecipe::vbr, vbr);
}

int EditorFormatModel::bitDepthIndex() const {
    return optionIndex(FormatRules::bitDepths, recipe().bitDepth);
}

void EditorFormatModel::setBitDepthIndex(int index) {
    if (const auto value = option(FormatRules::bitDepths, index))
        set(&ConversionRecipe::bitDepth, *value);
}

void EditorFormatModel::setFastExtract(bool fast) {
    set(&ConversionRecipe::fastExtract, fast);
}

int EditorFormatModel::sampleRateIndex() const {
    return optionIndex(FormatRules::sampleRates, recipe().sampleRate);
}

void EditorFormatModel::setSampleRateIndex(int index) {
    if (const auto value = option(FormatRules::sampleRates, index))
        set(&ConversionRecipe::sampleRate, *value);
}

int EditorFormatModel::channelIndex() const {
    return optionIndex(FormatRules::channelCounts, recipe().channels);
}

void EditorFormatModel::setChannelIndex(int index) {
    if (const auto value = option(FormatRules::channelCounts, index))
        set(&ConversionRecipe::channels, *value);
}

void EditorFormatModel::setGain(double gainDB) {
    // std::clamp would let NaN through and turn an infinity into a limit, so both are refused
    // first; a finite gain beyond the limits is stored as the nearer limit.
    if (std::isfinite(gainDB))
        set(&ConversionRecipe::gainDB,
            std::clamp(gainDB, FormatRules::gainLowest, FormatRules::gainHighest));
}

QString EditorFormatModel::gainText() const {
    // The device's format, like the typed numbers beside it.
    return FormatRules::gainText(recipe().gainDB, QLocale::system());
}

void EditorFormatModel::typeFadeIn(const QString& text) {
    // Text that gives no number keeps the stored fade.
    if (const std::optional<double> seconds = typed(text))
        set(&ConversionRecipe::fadeIn, *seconds);
}

void EditorFormatModel::typeFadeOut(const QString& text) {
    if (const std::optional<double> seconds = typed(text))
        set(&ConversionRecipe::fadeOut, *seconds);
}

void EditorFormatModel::setPeakNormalize(bool peak) {
    set(&ConversionRecipe::peakNormalize, peak);
}

void EditorFormatModel::setLoudness(bool on) {
    // Asking for the state it already has must not run the toggle again: a second switch-on would
    // put the gain back to 0.
    if (on != loudness())
        write(FormatRules::loudnessToggled(recipe(), on));
}

QString EditorFormatModel::targetText() const {
    return deviceNumber(recipe().targetLUFS.value_or(defaultTarget));
}

void EditorFormatModel::typeTarget(const QString& text) {
    // Storing a target also switches loudness on, because loudness() only asks whether targetLUFS
    // holds a value.
    if (const std::optional<double> target = typed(text))
        set(&ConversionRecipe::targetLUFS, std::optional<double>(*target));
}

void EditorFormatModel::setSizeTarget(bool on) {
    // The switch state is whether maxBytes holds a value, so the toggle works on that field and no
    // separate flag can disagree with it.
    if (on != sizeTarget())
        write(FormatRules::sizeTargetToggled(recipe(), on));
}

QString EditorFormatModel::sizeText() const {
    return deviceNumber(FormatRules::sizeMegabytes(recipe().maxBytes));
}

void EditorFormatModel::typeSize(const QString& text) {
    const std::optional<double> megabytes = typed(text);
    // Either step can come up empty: the text may give no number, or sizeBytes may give no size
    // for it. In both cases the stored limit stays.
    const std::optional<qint64> bytes =
        megabytes ? FormatRules::sizeBytes(*megabytes) : std::nullopt;
    if (bytes)
        set(&ConversionRecipe::maxBytes, bytes);
}

void EditorFormatModel::setSplit(bool on) {
    if (on != split())
        write(FormatRules::splitToggled(recipe(), on));
}

QString EditorFormatModel::splitText() const {
    return deviceNumber(recipe().splitSeconds.value_or(defaultPart));
}

void EditorFormatModel::typeSplit(const QString& text) {
    // As with the loudness target, storing a part length makes split() true.
    if (const std::optional<double> seconds = typed(text))
        set(&ConversionRecipe::splitSeconds, std::optional<double>(*seconds));
}

void EditorFormatModel::updateExtras() {
    // One copy serves both lists, so their rows describe the same recipe.
    const ConversionRecipe current = recipe();
    // A recipe without a stored list counts as no extra track chosen.
    const QList<qint64> chosen = current.extraTracks.value_or(QList<qint64>());
    QList<EditorSwitchRow> tracks;
    for (const AudioTrackInfo& track :
         FormatRules::extraTrackCandidates(selected(), current.trackIndex, merging())) {
        // The row's key is the track id as text, which setExtraTrack parses back. The label counts
        // from one, so id 0 is shown as track 1.
        tracks.append({QString::number(track.id),
                       L(QStringLiteral("export.track")) + QLatin1Char(' ') +
                           interfaceLocale().toString(track.id + 1),
                       chosen.contains(track.id)});
    }
    m_extraTracks.update(tracks);
    QList<EditorSwitchRow> formats;
    // Rows come from the candidates for the current format; the stored list only decides which are
    // on, so a stored format that is no candidate gets no row.
    for (const OutputFormat format : FormatRules::extraFormatCandidates(current.format)) {
        formats.append({rawValue(format),
                        L(QStringLiteral("format.extra")).arg(formatTitle(format)),
                        current.extraFormats.contains(format)});
    }
    m_extraFormats.update(formats);
}

void EditorFormatModel::setExtraTrack(const QString& id, bool on) {
    bool isNumber = false;
    // The key "2" becomes track 2; text that is no whole number writes nothing.
    const qint64 track = id.toLongLong(&isNumber);
    if (isNumber)
        set(&ConversionRecipe::extraTracks,
            std::optional(FormatRules::toggledExtraTrack(recipe().extraTracks, track, on)));
}

void EditorFormatModel::setExtraFormat(const QString& format, bool on) {
    // The key must be a format's raw value, as updateExtras wrote it into the row.
    const std::optional<OutputFormat> chosen = fromRawValue<OutputFormat>(format);
    if (chosen)
        set(&ConversionRecipe::extraFormats,
            FormatRules::toggledExtraFormat(recipe().extraFormats, *chosen, on));
}
