#pragma once

#include "EditorSectionModel.h"

#include <QQmlEngine>

// The summary of the first output: how long it lasts, its size at the nominal bit rate (within
// the size target) for lossy formats, and whether the audio is copied or encoded.
class EditorSummaryModel : public EditorSectionModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed)
    Q_PROPERTY(bool estimateVisible READ estimateVisible NOTIFY changed)
    Q_PROPERTY(QString estimateText READ estimateText NOTIFY changed)
    Q_PROPERTY(QString noteKey READ noteKey NOTIFY changed)

public:
    explicit EditorSummaryModel(QObject* parent = nullptr) : EditorSectionModel(parent) {}

    QString durationText() const;
    bool estimateVisible() const;
    // A figure that cannot be counted in bytes shows as a dash.
    QString estimateText() const;
    QString noteKey() const;

private:
    ConversionRecipe output() const;
    double length() const;
};
