#include "ApplyAudioProfileIntent.h"

#include "AudioError.h"
#include "AudioIntentSteps.h"
#include "BatchCoordinator.h"
#include "UnknownPresetError.h"

#include <algorithm>

namespace {

bool makesSeveralOutputs(const ConversionRecipe& recipe) {
    return !recipe.extraTracks.value_or(QList<qint64>()).isEmpty() ||
           !recipe.extraFormats.isEmpty() || !recipe.extraRanges.isEmpty() ||
           recipe.splitSeconds.has_value();
}

} // namespace

QCoro::Task<IntentJob> ApplyAudioProfileIntent::prepare(BatchCoordinator& batch) const {
    AudioIntentSteps::requireFileLocation(file);
    const QList<SavedPreset> presets = batch.presets();
    // Letter case counts; texts that only differ in how their accents are encoded are one name.
    const QString wanted = profileName.normalized(QString::NormalizationForm_C);
    const auto preset = std::find_if(presets.cbegin(), presets.cend(), [&](const SavedPreset& p) {
        return p.name.normalized(QString::NormalizationForm_C) == wanted;
    });
    if (preset == presets.cend())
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
