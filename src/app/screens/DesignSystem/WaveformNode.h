#pragma once

#include "WaveformGeometry.h"

#include <QColor>
#include <QSGNode>

#include <array>

class QQuickWindow;
class QSGGeometryNode;

// The waveform's scene-graph geometry: one node per colour, each holding its shapes as
// triangles, so a redraw costs a handful of nodes however many bars there are. The software
// renderer draws no custom geometry; there every shape is a plain rectangle node of its own.
class WaveformNode : public QSGNode {
public:
    struct Colours {
        QColor accent;
        QColor secondary;
        QColor primary;
    };

    // A rounded rectangle is a fan of triangles around its centre, the same number for every
    // radius, so the shapes of a node can be read back one by one; a plain one is two triangles.
    static constexpr int cornerSegments = 2;
    static constexpr int verticesPerRoundedRect = 3 * 4 * (cornerSegments + 1);
    static constexpr int verticesPerRect = 6;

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

    void fill(Layer layer, const QList<QRectF>& shapes, double radius, QColor colour);
    QSGGeometryNode* geometryLayer(Layer layer) const;

    QQuickWindow* m_softwareWindow;
    std::array<QSGNode*, LayerCount> m_layers{};
};
