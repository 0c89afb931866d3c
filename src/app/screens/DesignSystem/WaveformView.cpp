/*
 * Passes one set of figures and colours to the scene graph and reports input as times in seconds.
 * A setter stores its value and emits a change signal; the connections made in the constructor
 * carry that signal on to a scheduled repaint, in which updatePaintNode hands both structs to the
 * node. Taps and handle moves change no figure here: they go out as signals, and the picture
 * follows once the caller sets the new values.
 */
#include "WaveformView.h"

#include "DisplayText.h"
#include "EditorRules.h"
#include "Localization.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

namespace {

// What one accessibility step moves a handle by, in seconds.
constexpr double handleStep = 0.1;

} // namespace

WaveformView::WaveformView(QQuickItem* parent) : QQuickItem(parent) {
    // Qt Quick calls updatePaintNode only for items with this flag; without it the canvas stays
    // empty.
    setFlag(ItemHasContents);
    setImplicitHeight(WaveformGeometry::height);
    m_geometry.width = width();
    // New figures also move the handle centres, so they raise layoutChanged, which in turn
    // schedules the repaint. Colours move nothing and go straight to update().
    connect(this, &WaveformView::figuresChanged, this, &WaveformView::layoutChanged);
    connect(this, &WaveformView::layoutChanged, this, &QQuickItem::update);
    connect(this, &WaveformView::coloursChanged, this, &QQuickItem::update);
}

template <typename T>
void WaveformView::assign(T& field, const T& value, void (WaveformView::*changed)()) {
    // Stopping at an equal value keeps a binding that writes the same figure back from causing
    // another repaint.
    if (field == value)
        return;
    field = value;
    emit(this->*changed)();
}

void WaveformView::setValues(const QList<float>& values) {
    // Levels arrive many times while the analysis runs: a new list is redrawn, never compared.
    m_geometry.values = values;
    emit figuresChanged();
}

void WaveformView::setHasSelection(bool has) {
    assign(m_geometry.hasSelection, has, &WaveformView::figuresChanged);
}

void WaveformView::setSelectionStart(double seconds) {
    assign(m_geometry.selectionStart, seconds, &WaveformView::figuresChanged);
}

void WaveformView::setSelectionEnd(double seconds) {
    assign(m_geometry.selectionEnd, seconds, &WaveformView::figuresChanged);
}

void WaveformView::setDuration(double seconds) {
    assign(m_geometry.duration, seconds, &WaveformView::figuresChanged);
}

void WaveformView::setPlayhead(double seconds) {
    assign(m_geometry.playhead, seconds, &WaveformView::figuresChanged);
}

void WaveformView::setAnalysisProgress(double fraction) {
    assign(m_geometry.analysisProgress, fraction, &WaveformView::figuresChanged);
}

void WaveformView::setAccentColor(const QColor& colour) {
    assign(m_colours.accent, colour, &WaveformView::coloursChanged);
}

void WaveformView::setSecondaryColor(const QColor& colour) {
    assign(m_colours.secondary, colour, &WaveformView::coloursChanged);
}

void WaveformView::setPrimaryColor(const QColor& colour) {
    assign(m_colours.primary, colour, &WaveformView::coloursChanged);
}

double WaveformView::contentWidth(double offered, double zoom) {
    return WaveformGeometry::contentWidth(offered, zoom);
}

void WaveformView::tap(double x) {
    if (m_seekable)
        emit seek(m_geometry.seekTime(x));
}

void WaveformView::moveHandle(bool startHandle, double seconds) {
    if (!m_trimmable)
        return;
    // Starts from the effective range, so without a selection the first move trims the whole file.
    const AudioRange range = AudioRange::fromSeconds(rangeStart(), rangeEnd());
    const AudioRange moved = startHandle ? EditorRules::adjustStart(seconds, range)
                                         : EditorRules::adjustEnd(seconds, range, duration());
    emit selectionChange(moved.startSeconds(), moved.endSeconds());
}

void WaveformView::stepHandle(bool startHandle, bool increase) {
    stepHandleBy(startHandle, increase ? handleStep : -handleStep);
}

void WaveformView::keyStepHandle(bool startHandle, bool increase, bool large) {
    // The seconds one bar covers, so a step follows the zoom: a spacing of 4 in a width of 400
    // over 100 seconds would give 1 second.
    const double visible =
        WaveformGeometry::barSpacing * m_geometry.safeDuration() / m_geometry.width;
    const double step = EditorRules::handleStep(visible, large);
    stepHandleBy(startHandle, increase ? step : -step);
}

void WaveformView::stepHandleBy(bool startHandle, double seconds) {
    // Goes out before selectionChange, so a listener hears of the gesture while the old range
    // still stands.
    emit gestureStart();
    moveHandle(startHandle, (startHandle ? rangeStart() : rangeEnd()) + seconds);
}

QString WaveformView::rangeText(double start, double end, int) {
    return QStringLiteral("%1 \u2013 %2").arg(timeText(start), timeText(end));
}

QString WaveformView::secondsText(double seconds, int) {
    return interfaceLocale().toString(seconds, 'f', 3);
}

// Qt calls this with the GUI thread blocked, so the members can be read without a lock.
QSGNode* WaveformView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<WaveformNode*>(old);
    // Null on the first paint or after the scene graph has dropped the node. The renderer is asked
    // only then; a kept node keeps its kind.
    if (!node) {
        const bool software =
            window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
        node = new WaveformNode(software ? window() : nullptr);
    }
    node->update(m_geometry, m_colours);
    return node;
}

void WaveformView::geometryChange(const QRectF& next, const QRectF& previous) {
    QQuickItem::geometryChange(next, previous);
    // The figures hold no height, so a change of height alone needs no new layout.
    if (next.width() != previous.width()) {
        m_geometry.width = next.width();
        emit layoutChanged();
    }
}
