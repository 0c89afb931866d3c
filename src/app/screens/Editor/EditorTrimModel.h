#pragma once

#include "EditorRules.h"
#include "EditorSectionModel.h"

#include <QQmlEngine>
#include <QStringList>

// The trim range of the recipe, as the trim section and the waveform's handles edit it:
// `trimEnabled` (a change records an undo point), `removeSelection`, `trimDetailsVisible`,
// `hasRange`, `rangeStart`, `rangeEnd`, the two sliders' bounds, `startText` and `endText` in the
// device's own number format (not the interface language's), `extraRangeTexts`.
class EditorTrimModel : public EditorSectionModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool trimEnabled READ trimEnabled WRITE setTrimEnabled NOTIFY changed)
    Q_PROPERTY(bool removeSelection READ removeSelection WRITE setRemoveSelection NOTIFY changed)
    Q_PROPERTY(bool trimDetailsVisible READ trimDetailsVisible NOTIFY changed)
    Q_PROPERTY(bool hasRange READ hasRange NOTIFY changed)
    Q_PROPERTY(double rangeStart READ rangeStart NOTIFY changed)
    Q_PROPERTY(double rangeEnd READ rangeEnd NOTIFY changed)
    Q_PROPERTY(double startSliderFrom READ startSliderFrom NOTIFY changed)
    Q_PROPERTY(double startSliderTo READ startSliderTo NOTIFY changed)
    Q_PROPERTY(double endSliderFrom READ endSliderFrom NOTIFY changed)
    Q_PROPERTY(double endSliderTo READ endSliderTo NOTIFY changed)
    Q_PROPERTY(QString startText READ startText NOTIFY changed)
    Q_PROPERTY(QString endText READ endText NOTIFY changed)
    Q_PROPERTY(QStringList extraRangeTexts READ extraRangeTexts NOTIFY changed)

public:
    explicit EditorTrimModel(QObject* parent = nullptr) : EditorSectionModel(parent) {}

    bool trimEnabled() const { return hasRange(); }
    // Turning it on covers the whole track; either way an undo point comes first.
    void setTrimEnabled(bool enabled);
    bool removeSelection() const { return recipe().removeSelection; }
    void setRemoveSelection(bool remove);
    bool trimDetailsVisible() const;
    bool hasRange() const { return range().has_value(); }
    double rangeStart() const;
    double rangeEnd() const;
    double startSliderFrom() const { return startBounds().from; }
    double startSliderTo() const { return startBounds().to; }
    double endSliderFrom() const { return endBounds().from; }
    double endSliderTo() const { return endBounds().to; }
    QString startText() const;
    QString endText() const;
    QStringList extraRangeTexts() const;

    // A time typed in the device's number format, committed when editing finishes: an undo
    // point, then the range clamped. Text that is no finite number changes nothing. Either way
    // the field's text is announced again, so the field shows what is stored.
    Q_INVOKABLE void typeStart(const QString& text);
    Q_INVOKABLE void typeEnd(const QString& text);
    // A slider's value, stored as it comes (the slider keeps it within its bounds); the view
    // records an undo point when a drag begins.
    Q_INVOKABLE void slideStart(double seconds);
    Q_INVOKABLE void slideEnd(double seconds);
    // The range the waveform's handles report, already kept within its bounds by them; the
    // view records an undo point as each gesture begins.
    Q_INVOKABLE void setSelection(double start, double end);
    Q_INVOKABLE void addRange();
    Q_INVOKABLE void removeExtraRange(int index);

private:
    double duration() const;
    std::optional<AudioRange> range() const { return recipe().range; }
    void setRange(const std::optional<AudioRange>& range);
    void setRangeUnlessBad(double start, double end);
    void checkpoint();
    EditorRules::SliderBounds startBounds() const;
    EditorRules::SliderBounds endBounds() const;
};
