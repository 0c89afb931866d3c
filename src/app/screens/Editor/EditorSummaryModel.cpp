#include "EditorSummaryModel.h"

#include "AppModel.h"
#include "DisplayText.h"
#include "EditorModel.h"
#include "SummaryRules.h"

double EditorSummaryModel::length() const {
    return SummaryRules::outputLength(recipe(), editor() ? editor()->duration() : 0);
}

QString EditorSummaryModel::durationText() const {
    return timeText(length());
}

bool EditorSummaryModel::estimateVisible() const {
    return isLossy(recipe().format);
}

QString EditorSummaryModel::estimateText() const {
    const std::optional<qint64> bytes = SummaryRules::sizeEstimate(length(), recipe().bitrate);
    return bytes ? sizeText(*bytes) : timeText(-1);
}

QString EditorSummaryModel::noteKey() const {
    return SummaryRules::noteKey(recipe().fastExtract);
}
