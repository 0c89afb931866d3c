/*
 * Keeps one child node per layer and refills only the layers whose figures changed since the last
 * update. The update compares the new geometry with the copy in m_drawn, has fill and sortBars
 * write the shapes, and repaints every layer when the colours differ. With a software window a
 * layer holds one rectangle node per shape; without one it is a single geometry node of triangles.
 * In that second form the bars' points are kept in m_barVertices, so a moved selection only copies
 * them into the right layer.
 */
#include "WaveformNode.h"

#include <QQuickWindow>
#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <QSGRectangleNode>
#include <QSGTransformNode>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <span>

namespace {

constexpr double bandRadius = 8;
// Half of WaveformGeometry::barWidth, so the ends of a bar at least two pixels high are half
// circles.
constexpr double barRadius = 1;
constexpr double bandOpacity = 0.12;
constexpr double otherBarOpacity = 0.5;
constexpr double dashOpacity = 0.2;
constexpr double dashOn = 3;
constexpr double dashOff = 4;
constexpr double dashWidth = 1;
constexpr double playheadWidth = 2;

using Point = QSGGeometry::Point2D;

QSGGeometryNode* makeGeometryNode() {
    auto* node = new QSGGeometryNode;
    // Starts without points; allocate makes the room later. It writes the indices through
    // indexDataAsUInt, so the index type here must stay 32 bits wide, which also leaves room for
    // more points than 16 bits can number.
    auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 0, 0,
                                     QSGGeometry::UnsignedIntType);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    node->setGeometry(geometry);
    // With the two ownership flags the node frees its geometry and material when it is deleted.
    node->setFlag(QSGNode::OwnsGeometry);
    node->setMaterial(new QSGFlatColorMaterial);
    node->setFlag(QSGNode::OwnsMaterial);
    return node;
}

// Writes the corners clockwise from the top left, the order rectTriangles counts on: its two
// triangles share the diagonal from point 0 to point 2.
void appendRect(QList<Point>& out, const QRectF& r) {
    const Point a{float(r.left()), float(r.top())};
    const Point b{float(r.right()), float(r.top())};
    const Point c{float(r.right()), float(r.bottom())};
    const Point d{float(r.left()), float(r.bottom())};
    out << a << b << c << d;
}

void appendRoundedRect(QList<Point>& out, const QRectF& r, double radius) {
    // The radius shrinks to fit: a bar 2 wide and 1 high gets 0.5. A rectangle of negative size
    // gets 0, which puts each corner's points on one spot but keeps their number the same.
    const double k = std::max(0.0, std::min({radius, r.width() / 2, r.height() / 2}));
    // Corner centres clockwise from the top left, each with the angle its arc starts at.
    const std::array<std::pair<QPointF, double>, 4> corners{{
        {{r.left() + k, r.top() + k}, std::numbers::pi},
        {{r.right() - k, r.top() + k}, 1.5 * std::numbers::pi},
        {{r.right() - k, r.bottom() - k}, 0.0},
        {{r.left() + k, r.bottom() - k}, 0.5 * std::numbers::pi},
    }};
    for (const auto& [centre, from] : corners) {
        for (int step = 0; step <= WaveformNode::cornerSegments; ++step) {
            // With y pointing down, a growing angle runs clockwise on screen. Both ends of the arc
            // are included, so a corner has cornerSegments + 1 points, and the four together must
            // make verticesPerRoundedRect.
            const double angle = from + std::numbers::pi / 2 * step / WaveformNode::cornerSegments;
            out << Point{float(centre.x() + k * std::cos(angle)),
                         float(centre.y() + k * std::sin(angle))};
        }
    }
}

// The triangles of one shape, as indices into its points.
struct Outline {
    int points;
    std::span<const quint32> triangles;
};

constexpr std::array<quint32, 6> rectTriangles{0, 1, 2, 0, 2, 3};
const Outline plain{WaveformNode::verticesPerRect, rectTriangles};

// Fewer and smaller triangles than a fan around the centre, which a software rasteriser pays for
// by the tile: each cap fans its two corners' arcs from its first point, and a rectangle between
// the caps joins them.
constexpr auto roundedTriangles = [] {
    // The first point of the lower right corner: the points before it form the top cap, the rest
    // the bottom cap.
    constexpr quint32 bottom = WaveformNode::verticesPerRoundedRect / 2;
    std::array<quint32, 3 * (2 + 4 * WaveformNode::cornerSegments)> triangles{};
    std::size_t at = 0;
    const auto add = [&](quint32 a, quint32 b, quint32 c) {
        triangles[at++] = a;
        triangles[at++] = b;
        triangles[at++] = c;
    };
    // If cornerSegments were 2, there would be 12 points and `bottom` would be 6: each cap fans
    // into 4 triangles, and the two joining ones make 10, or 30 indices, which is the array's
    // size.
    for (const quint32 first : {quint32(0), bottom}) {
        for (quint32 i = 1; i + 1 < bottom; ++i)
            add(first, first + i, first + i + 1);
    }
    // Points 0 and bottom - 1 end the top cap at the left and right edges; `bottom` and the last
    // point do the same for the bottom cap.
    add(0, bottom - 1, bottom);
    add(0, bottom, 2 * bottom - 1);
    return triangles;
}();
const Outline rounded{WaveformNode::verticesPerRoundedRect, roundedTriangles};

// Room for `count` shapes in the node, replacing what it held: their triangles are set, their
// points are the caller's to write.
Point* allocate(QSGGeometryNode* node, qsizetype count, const Outline& outline) {
    QSGGeometry* geometry = node->geometry();
    // Qt's renderer leaves an empty node out of its batches, and new geometry alone does not
    // bring it back: only a material change does.
    const QSGNode::DirtyState dirty = geometry->vertexCount() == 0
                                          ? QSGNode::DirtyGeometry | QSGNode::DirtyMaterial
                                          : QSGNode::DirtyGeometry;
    geometry->allocate(int(count * outline.points),
                       int(count * qsizetype(outline.triangles.size())));
    quint32* index = geometry->indexDataAsUInt();
    for (qsizetype shape = 0; shape < count; ++shape) {
        // Indices count over the whole node, so each shape's are shifted by the points before it:
        // the second plain rectangle uses 4, 5, 6 and 4, 6, 7.
        for (const quint32 point : outline.triangles)
            *index++ = quint32(shape * outline.points) + point;
    }
    node->markDirty(dirty);
    return geometry->vertexDataAsPoint2D();
}

QColor faded(QColor colour, double opacity) {
    // Multiplies rather than replaces the alpha, so a colour already half transparent at 0.12 ends
    // at 0.06.
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

} // namespace

WaveformNode::WaveformNode(QQuickWindow* softwareWindow) : m_softwareWindow(softwareWindow) {
    for (QSGNode*& layer : m_layers) {
        // The software renderer places a node added later by the transform and clip it recorded
        // for the node's parent, and records them only for transform, clip and opacity nodes:
        // under a plain node, bars of a later report would land at the window's origin.
        layer = softwareWindow ? static_cast<QSGNode*>(new QSGTransformNode) : makeGeometryNode();
        // Children draw in the order they are appended, so a later layer lies over an earlier one.
        appendChildNode(layer);
    }
}

void WaveformNode::update(const WaveformGeometry& geometry, const Colours& colours) {
    // A figure that is not a number never equals itself, so it redraws, as a first update does.
    const auto changed = [&](auto figure) {
        return !m_drawn || std::invoke(figure, *m_drawn) != std::invoke(figure, geometry);
    };
    const bool width = changed(&WaveformGeometry::width);
    // Compares the duration positions really divide by, so a change below shortestDuration alone
    // does not count as a new scale.
    const bool scale = width || changed(&WaveformGeometry::safeDuration);
    const bool progress = changed(&WaveformGeometry::analysisProgress);
    // Compares the resulting range, not the selection fields, so changing those while hasSelection
    // is false redraws nothing.
    const bool range = changed(&WaveformGeometry::start) || changed(&WaveformGeometry::end);
    const bool shapes = width || progress || changed(&WaveformGeometry::values);

    if (scale || range)
        fill(Band, {geometry.band()}, bandRadius);
    if (shapes) {
        m_bars = geometry.bars();
        m_barVertices.clear();
        if (!m_softwareWindow) {
            m_barVertices.reserve(m_bars.size() * verticesPerRoundedRect);
            for (const WaveformGeometry::Bar& bar : m_bars)
                appendRoundedRect(m_barVertices, bar.rect, barRadius);
        }
    }
    // Must follow the rebuild above, since sortBars is what puts the bars into their layers. The
    // raw duration is checked as well because barSelected uses it in place of safeDuration.
    if (shapes || range || changed(&WaveformGeometry::duration))
        sortBars(geometry);
    if (width || progress) {
        QList<QRectF> dashes;
        for (const double x : geometry.dashes()) {
            // A dash every 7 pixels: over a height of 140 that makes 20, the last from 133 to 136.
            // The minimum below would cut a dash that crossed the bottom edge.
            for (double y = 0; y < WaveformGeometry::height; y += dashOn + dashOff) {
                const double bottom = std::min(y + dashOn, WaveformGeometry::height);
                dashes.append(QRectF(x - dashWidth / 2, y, dashWidth, bottom - y));
            }
        }
        fill(Dashes, dashes, 0);
    }
    if (scale || changed(&WaveformGeometry::playhead)) {
        QList<QRectF> playhead;
        // A hidden playhead has a negative x; the list then stays empty and fill clears the layer.
        if (const double x = geometry.playheadX(); x >= 0)
            playhead.append(
                QRectF(x - playheadWidth / 2, 0, playheadWidth, WaveformGeometry::height));
        fill(Playhead, playhead, 0);
    }
    // Replaced only after the last comparison, because `changed` reads the previous figures from
    // it.
    m_drawn = geometry;

    // Comes after the filling, so rectangle nodes made by the first update, when there were no
    // colours yet, are painted here too.
    if (m_colours != colours) {
        m_colours = colours;
        for (int layer = 0; layer < LayerCount; ++layer)
            paint(Layer(layer));
    }
}

void WaveformNode::sortBars(const WaveformGeometry& geometry) {
    const qsizetype count = m_bars.size();
    for (qsizetype i = 0; i < count; ++i)
        m_bars[i].selected = geometry.barSelected(i, count);
    if (m_softwareWindow) {
        QList<QRectF> selected;
        QList<QRectF> other;
        for (const WaveformGeometry::Bar& bar : std::as_const(m_bars))
            (bar.selected ? selected : other).append(bar.rect);
        fill(SelectedBars, selected, barRadius);
        fill(OtherBars, other, barRadius);
        return;
    }
    // Both layers are sized before any point is copied: with 3 of 10 bars selected, OtherBars gets
    // room for 7 and SelectedBars for 3.
    const qsizetype selected =
        std::count_if(m_bars.cbegin(), m_bars.cend(), [](const auto& bar) { return bar.selected; });
    Point* into[2] = {allocate(geometryLayer(OtherBars), count - selected, rounded),
                      allocate(geometryLayer(SelectedBars), selected, rounded)};
    const Point* from = m_barVertices.constData();
    for (const WaveformGeometry::Bar& bar : std::as_const(m_bars)) {
        // A reference into the array, indexed by false or true, so each layer's write position
        // moves on by itself. The read position moves for every bar, which relies on m_barVertices
        // holding the bars in the order of m_bars.
        Point*& to = into[bar.selected];
        to = std::copy_n(from, verticesPerRoundedRect, to);
        from += verticesPerRoundedRect;
    }
}

void WaveformNode::fill(Layer layer, const QList<QRectF>& shapes, double radius) {
    QSGNode* parent = m_layers[layer];
    // Rectangle nodes have square corners, so the radius plays no part in this branch. Existing
    // nodes are reused, and only the difference in number is created or deleted.
    if (m_softwareWindow) {
        while (parent->childCount() > shapes.size()) {
            QSGNode* last = parent->lastChild();
            parent->removeChildNode(last);
            delete last;
        }
        while (parent->childCount() < shapes.size()) {
            QSGRectangleNode* rectangle = m_softwareWindow->createRectangleNode();
            if (m_colours) // else the first update paints it
                rectangle->setColor(colourOf(layer));
            parent->appendChildNode(rectangle);
        }
        // The two loops above made the numbers equal, so there is a child for every shape.
        QSGNode* child = parent->firstChild();
        for (const QRectF& shape : shapes) {
            static_cast<QSGRectangleNode*>(child)->setRect(shape);
            child = child->nextSibling();
        }
        return;
    }
    QList<Point> vertices;
    vertices.reserve(shapes.size() * (radius > 0 ? verticesPerRoundedRect : verticesPerRect));
    for (const QRectF& shape : shapes) {
        // This choice and the outline passed to allocate below must agree, or the points written
        // would not match the room made for them.
        if (radius > 0)
            appendRoundedRect(vertices, shape, radius);
        else
            appendRect(vertices, shape);
    }
    std::copy(vertices.cbegin(), vertices.cend(),
              allocate(geometryLayer(layer), shapes.size(), radius > 0 ? rounded : plain));
}

// Needs m_colours to be set: fill checks that first, and update sets it before painting.
QColor WaveformNode::colourOf(Layer layer) const {
    switch (layer) {
    case Band:
        return faded(m_colours->accent, bandOpacity);
    case OtherBars:
        return faded(m_colours->secondary, otherBarOpacity);
    case SelectedBars:
        return m_colours->accent;
    case Dashes:
        return faded(m_colours->secondary, dashOpacity);
    case Playhead:
    case LayerCount:
        break;
    }
    return m_colours->primary;
}

void WaveformNode::paint(Layer layer) {
    const QColor colour = colourOf(layer);
    if (m_softwareWindow) {
        for (QSGNode* child = m_layers[layer]->firstChild(); child; child = child->nextSibling())
            static_cast<QSGRectangleNode*>(child)->setColor(colour);
        return;
    }
    QSGGeometryNode* node = geometryLayer(layer);
    auto* material = static_cast<QSGFlatColorMaterial*>(node->material());
    // An unchanged colour leaves the node unmarked, which spares the renderer the work.
    if (material->color() != colour) {
        material->setColor(colour);
        node->markDirty(QSGNode::DirtyMaterial);
    }
}

// Null with a software window, whose layers are not geometry nodes; callers handle that form first
// and return before they use this.
QSGGeometryNode* WaveformNode::geometryLayer(Layer layer) const {
    return m_softwareWindow ? nullptr : static_cast<QSGGeometryNode*>(m_layers[layer]);
}

// Reads the shapes back as the bounds of each group of points. This works for rounded shapes too,
// because their arcs end on the edges. The group size must be the one the layer was filled with;
// an incomplete last group is left out.
QList<QRectF> WaveformNode::rects(const QSGGeometryNode* node, int verticesPerShape) {
    const QSGGeometry* geometry = node->geometry();
    const Point* vertices = geometry->vertexDataAsPoint2D();
    QList<QRectF> result;
    for (int first = 0; first + verticesPerShape <= geometry->vertexCount();
         first += verticesPerShape) {
        float left = vertices[first].x, right = left;
        float top = vertices[first].y, bottom = top;
        for (int i = first + 1; i < first + verticesPerShape; ++i) {
            left = std::min(left, vertices[i].x);
            right = std::max(right, vertices[i].x);
            top = std::min(top, vertices[i].y);
            bottom = std::max(bottom, vertices[i].y);
        }
        result.append(QRectF(QPointF(left, top), QPointF(right, bottom)));
    }
    return result;
}
