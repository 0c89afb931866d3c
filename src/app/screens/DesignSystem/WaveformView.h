#pragma once

#include "WaveformGeometry.h"
#include "WaveformNode.h"

#include <QColor>
#include <QQuickItem>

// The waveform's canvas: peak bars, the selection band, the part not yet analysed and the
// playhead, drawn as scene-graph geometry over the item's whole width. It keeps no state of its
// own: the caller binds the figures and hears of taps and handle moves through the signals;
// `seekable` and `trimmable` say whether anyone listens.
class WaveformView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<float> values READ values WRITE setValues NOTIFY figuresChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection WRITE setHasSelection NOTIFY figuresChanged)
    Q_PROPERTY(
        double selectionStart READ selectionStart WRITE setSelectionStart NOTIFY figuresChanged)
    Q_PROPERTY(double selectionEnd READ selectionEnd WRITE setSelectionEnd NOTIFY figuresChanged)
    Q_PROPERTY(double duration READ duration WRITE setDuration NOTIFY figuresChanged)
    Q_PROPERTY(double playhead READ playhead WRITE setPlayhead NOTIFY figuresChanged)
    Q_PROPERTY(double analysisProgress READ analysisProgress WRITE setAnalysisProgress NOTIFY
                   figuresChanged)
    Q_PROPERTY(bool seekable MEMBER m_seekable NOTIFY figuresChanged)
    Q_PROPERTY(bool trimmable MEMBER m_trimmable NOTIFY figuresChanged)
    Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY coloursChanged)
    Q_PROPERTY(
        QColor secondaryColor READ secondaryColor WRITE setSecondaryColor NOTIFY coloursChanged)
    Q_PROPERTY(QColor primaryColor READ primaryColor WRITE setPrimaryColor NOTIFY coloursChanged)
    // The selected range in seconds, the whole file when nothing is selected.
    Q_PROPERTY(double rangeStart READ rangeStart NOTIFY figuresChanged)
    Q_PROPERTY(double rangeEnd READ rangeEnd NOTIFY figuresChanged)
    Q_PROPERTY(double startHandleCentre READ startHandleCentre NOTIFY layoutChanged)
    Q_PROPERTY(double endHandleCentre READ endHandleCentre NOTIFY layoutChanged)
    // The width of the area a handle takes presses in.
    Q_PROPERTY(double handleWidth READ handleWidth CONSTANT)

public:
    explicit WaveformView(QQuickItem* parent = nullptr);

    const WaveformGeometry& geometry() const { return m_geometry; }

    QList<float> values() const { return m_geometry.values; }
    void setValues(const QList<float>& values);
    bool hasSelection() const { return m_geometry.hasSelection; }
    void setHasSelection(bool has);
    double selectionStart() const { return m_geometry.selectionStart; }
    void setSelectionStart(double seconds);
    double selectionEnd() const { return m_geometry.selectionEnd; }
    void setSelectionEnd(double seconds);
    double duration() const { return m_geometry.duration; }
    void setDuration(double seconds);
    double playhead() const { return m_geometry.playhead; }
    void setPlayhead(double seconds);
    double analysisProgress() const { return m_geometry.analysisProgress; }
    void setAnalysisProgress(double fraction);
    QColor accentColor() const { return m_colours.accent; }
    void setAccentColor(const QColor& colour);
    QColor secondaryColor() const { return m_colours.secondary; }
    void setSecondaryColor(const QColor& colour);
    QColor primaryColor() const { return m_colours.primary; }
    void setPrimaryColor(const QColor& colour);

    double rangeStart() const { return m_geometry.start(); }
    double rangeEnd() const { return m_geometry.end(); }
    double startHandleCentre() const { return m_geometry.handleCentre(true); }
    double endHandleCentre() const { return m_geometry.handleCentre(false); }
    static double handleWidth() { return 2 * WaveformGeometry::handleReach; }

    // How wide the canvas is drawn where `offered` is the room for it.
    Q_INVOKABLE static double contentWidth(double offered, double zoom);

    // A tap at `x` on the canvas.
    Q_INVOKABLE void tap(double x);
    // One handle asked to stand at `seconds`; reports the selection that results, within the
    // editor's rules for a handle.
    Q_INVOKABLE void moveHandle(bool startHandle, double seconds);
    // An assistive tool's step of one handle, a tenth of a second either way.
    Q_INVOKABLE void stepHandle(bool startHandle, bool increase);
    // A key's step of one handle, long enough to show at the zoom the canvas is drawn with.
    Q_INVOKABLE void keyStepHandle(bool startHandle, bool increase, bool large);

    // The texts an assistive tool reads; `revision` ties a binding to the interface language.
    Q_INVOKABLE static QString rangeText(double start, double end, int revision);
    Q_INVOKABLE static QString secondsText(double seconds, int revision);

signals:
    void figuresChanged();
    void coloursChanged();
    void layoutChanged();
    void selectionChange(double start, double end);
    void seek(double seconds);
    void gestureStart();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& next, const QRectF& previous) override;

private:
    // Announces the gesture, then moves the handle `seconds` from where it stands.
    void stepHandleBy(bool startHandle, double seconds);
    template <typename T> void assign(T& field, const T& value, void (WaveformView::*changed)());

    WaveformGeometry m_geometry;
    WaveformNode::Colours m_colours;
    bool m_seekable = false;
    bool m_trimmable = false;
};
