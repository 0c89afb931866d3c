/*
 * Turns a preset name and a file URL into a job ready to convert: the name is looked up among the
 * batch's presets, the file is imported, and recipe and source are joined in one IntentJob. A
 * wrong location, an unknown name or a running conversion is refused before anything is imported.
 * Queueing the job is left to the caller.
 */
#include "ApplyAudioProfileIntent.h"

#include "AudioError.h"
#include "AudioIntentSteps.h"
#include "BatchCoordinator.h"
#include "UnknownPresetError.h"

#include <algorithm>
#include <optional>

namespace {

// An intent answers with a single file, which these recipes do not fit. An extraTracks that is set
// but empty counts as none.
bool makesSeveralOutputs(const ConversionRecipe& recipe) {
    return !recipe.extraTracks.value_or(QList<qint64>()).isEmpty() ||
           !recipe.extraFormats.isEmpty() || !recipe.extraRanges.isEmpty() ||
           recipe.splitSeconds.has_value();
}

// Letter case counts. A name typed with its accents encoded another way (a shell or a
// clipboard may decompose them) still finds its preset, but only when no preset has exactly the
// name given.
std::optional<SavedPreset> presetNamed(const QList<SavedPreset>& presets, const QString& name) {
    const auto first = [&](const auto& matches) -> std::optional<SavedPreset> {
        const auto found = std::find_if(presets.cbegin(), presets.cend(), matches);
        return found == presets.cend() ? std::nullopt : std::optional<SavedPreset>(*found);
    };
    if (auto exact = first([&](const SavedPreset& p) { return p.name == name; }))
        return exact;
    // Form C joins a letter and its combining accent: "e" followed by U+0301 becomes "é", so both
    // spellings compare equal. Of several such matches the first in the list wins.
    const QString wanted = name.normalized(QString::NormalizationForm_C);
    return first([&](const SavedPreset& p) {
        return p.name.normalized(QString::NormalizationForm_C) == wanted;
    });
}

} // namespace

QCoro::Task<IntentJob> ApplyAudioProfileIntent::prepare(BatchCoordinator& batch) const {
    AudioIntentSteps::requireFileLocation(file);
    const QList<SavedPreset> presets = batch.presets();
    const std::optional<SavedPreset> preset = presetNamed(presets, profileName);
    if (!preset)
        throw UnknownPresetError(profileName);
    AudioIntentSteps::refuseWhileConverting(batch);
    IntentJob job;
    job.recipe = preset->recipe;
    QCoro::Task<MediaSource> import = AudioIntentSteps::importFile(batch, file);
    job.source = co_await import;
    if (makesSeveralOutputs(job.recipe))
        throw AudioError(AudioError::Code::invalidSettings);
    co_return job;
}
