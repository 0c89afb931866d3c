#pragma once

#include "WaveformGeometry.h"

#include <QColor>
#include <QSGNode>

class QSGGeometryNode;

// The waveform's scene-graph geometry: one node per colour, each holding its shapes as
// triangles, so a redraw costs a handful of nodes however many bars there are.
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

    WaveformNode();

    void update(const WaveformGeometry& geometry, const Colours& colours);

    QSGGeometryNode* band() const { return m_band; }
    QSGGeometryNode* bars(bool selected) const { return selected ? m_selectedBars : m_otherBars; }
    QSGGeometryNode* dashes() const { return m_dashes; }
    QSGGeometryNode* playhead() const { return m_playhead; }

    // The bounding box of each shape a node holds, in drawing order.
    static QList<QRectF> rects(const QSGGeometryNode* node, int verticesPerShape);

private:
    QSGGeometryNode* m_band;
    QSGGeometryNode* m_otherBars;
    QSGGeometryNode* m_selectedBars;
    QSGGeometryNode* m_dashes;
    QSGGeometryNode* m_playhead;
};
