#pragma once

#include "WaveformGeometry.h"

#include <QColor>
#include <QSGGeometry>
#include <QSGNode>

#include <array>
#include <optional>

class QQuickWindow;
class QSGGeometryNode;

// The waveform's scene-graph geometry: one node per colour, each holding its shapes as
// triangles, so a redraw costs a handful of nodes however many bars there are. An update
// rebuilds only what the new figures change: a moved selection re-sorts the bars it already has
// between the two bar nodes and redraws the band, a playhead redraws its own node alone. The
// software renderer draws no custom geometry; there every shape is a plain rectangle node of its
// own.
class WaveformNode : public QSGNode {
public:
    struct Colours {
        QColor accent;
        QColor secondary;
        QColor primary;

        bool operator==(const Colours&) const = default;
    };

    // A rounded rectangle is its corners' arcs, the same number of points for every radius, so
    // the shapes of a node can be read back one by one; a plain one is its four corners. Indices
    // join the points into triangles.
    static constexpr int cornerSegments = 2;
    static constexpr int verticesPerRoundedRect = 4 * (cornerSegments + 1);
    static constexpr int verticesPerRect = 4;

    // `softwareWindow` is the window whose software renderer makes the rectangle nodes; without
    // one the shapes are geometry.
    explicit WaveformNode(QQuickWindow* softwareWindow = nullptr);

    void update(const WaveformGeometry& geometry, const Colours& colours);

    QSGGeometryNode* band() const { return geometryLayer(Band); }
    QSGGeometryNode* bars(bool selected) const {
        return geometryLayer(selected ? SelectedBars : OtherBars);
    }
    QSGGeometryNode* dashes() const { return geometryLayer(Dashes); }
    QSGGeometryNode* playhead() const { return geometryLayer(Playhead); }

    // The bounding box of each shape a node holds, in drawing order.
    static QList<QRectF> rects(const QSGGeometryNode* node, int verticesPerShape);

private:
    enum Layer { Band, OtherBars, SelectedBars, Dashes, Playhead, LayerCount };

    void sortBars(const WaveformGeometry& geometry);
    void fill(Layer layer, const QList<QRectF>& shapes, double radius);
    QColor colourOf(Layer layer) const;
    void paint(Layer layer);
    QSGGeometryNode* geometryLayer(Layer layer) const;

    QQuickWindow* m_softwareWindow;
    std::array<QSGNode*, LayerCount> m_layers{};
    // What was drawn last; nothing before the first update.
    std::optional<WaveformGeometry> m_drawn;
    std::optional<Colours> m_colours;
    // Every bar in order, and its triangles, kept for sorting them again when the selection moves.
    QList<WaveformGeometry::Bar> m_bars;
    QList<QSGGeometry::Point2D> m_barVertices;
};
