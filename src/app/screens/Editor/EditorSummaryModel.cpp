/*
 * Derives the summary texts from the output recipe and length that SummaryRules works out for the
 * current selection, recipe and merge flag. Nothing is cached, so the base class's `changed`
 * signal is enough to keep them current.
 */
#include "EditorSummaryModel.h"

#include "AppModel.h"
#include "DisplayText.h"
#include "SummaryRules.h"

ConversionRecipe EditorSummaryModel::output() const {
    return SummaryRules::outputRecipe(selected(), recipe(), merging());
}

double EditorSummaryModel::length() const {
    return SummaryRules::outputLength(selected(), recipe(), merging());
}

QString EditorSummaryModel::durationText() const {
    return timeText(length());
}

bool EditorSummaryModel::estimateVisible() const {
    return isLossy(output().format);
}

QString EditorSummaryModel::estimateText() const {
    const ConversionRecipe shown = output();
    const std::optional<qint64> bytes =
        SummaryRules::sizeEstimate(length(), shown.bitrate, shown.maxBytes);
    // The negative time stands for "no figure" and gives the dash.
    return bytes ? sizeText(*bytes) : timeText(-1);
}

QString EditorSummaryModel::noteKey() const {
    return SummaryRules::noteKey(output().fastExtract);
}
