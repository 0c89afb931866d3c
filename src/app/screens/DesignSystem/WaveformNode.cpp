#include "WaveformNode.h"

#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr double bandRadius = 8;
constexpr double barRadius = 1;
constexpr double bandOpacity = 0.12;
constexpr double otherBarOpacity = 0.5;
constexpr double dashOpacity = 0.2;
constexpr double dashOn = 3;
constexpr double dashOff = 4;
constexpr double dashWidth = 1;
constexpr double playheadWidth = 2;

using Point = QSGGeometry::Point2D;

QSGGeometryNode* makeNode(QSGNode* parent) {
    auto* node = new QSGGeometryNode;
    auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 0);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    node->setGeometry(geometry);
    node->setFlag(QSGNode::OwnsGeometry);
    node->setMaterial(new QSGFlatColorMaterial);
    node->setFlag(QSGNode::OwnsMaterial);
    parent->appendChildNode(node);
    return node;
}

void appendRect(QList<Point>& out, const QRectF& r) {
    const Point a{float(r.left()), float(r.top())};
    const Point b{float(r.right()), float(r.top())};
    const Point c{float(r.right()), float(r.bottom())};
    const Point d{float(r.left()), float(r.bottom())};
    out << a << b << c << a << c << d;
}

void appendRoundedRect(QList<Point>& out, const QRectF& r, double radius) {
    const double k = std::max(0.0, std::min({radius, r.width() / 2, r.height() / 2}));
    // Corner centres clockwise from the top left, each with the angle its arc starts at.
    const std::array<std::pair<QPointF, double>, 4> corners{{
        {{r.left() + k, r.top() + k}, std::numbers::pi},
        {{r.right() - k, r.top() + k}, 1.5 * std::numbers::pi},
        {{r.right() - k, r.bottom() - k}, 0.0},
        {{r.left() + k, r.bottom() - k}, 0.5 * std::numbers::pi},
    }};
    std::array<Point, 4 * (WaveformNode::cornerSegments + 1)> rim;
    std::size_t index = 0;
    for (const auto& [centre, from] : corners) {
        for (int step = 0; step <= WaveformNode::cornerSegments; ++step) {
            const double angle = from + std::numbers::pi / 2 * step / WaveformNode::cornerSegments;
            rim[index++] = {float(centre.x() + k * std::cos(angle)),
                            float(centre.y() + k * std::sin(angle))};
        }
    }
    const QPointF middle = r.center();
    for (std::size_t i = 0; i < rim.size(); ++i)
        out << Point{float(middle.x()), float(middle.y())} << rim[i] << rim[(i + 1) % rim.size()];
}

void fill(QSGGeometryNode* node, const QList<Point>& vertices, QColor colour, double opacity) {
    QSGGeometry* geometry = node->geometry();
    geometry->allocate(int(vertices.size()));
    std::copy(vertices.cbegin(), vertices.cend(), geometry->vertexDataAsPoint2D());
    colour.setAlphaF(float(colour.alphaF() * opacity));
    auto* material = static_cast<QSGFlatColorMaterial*>(node->material());
    if (material->color() != colour) {
        material->setColor(colour);
        node->markDirty(QSGNode::DirtyMaterial);
    }
    node->markDirty(QSGNode::DirtyGeometry);
}

} // namespace

WaveformNode::WaveformNode()
    : m_band(makeNode(this)), m_otherBars(makeNode(this)), m_selectedBars(makeNode(this)),
      m_dashes(makeNode(this)), m_playhead(makeNode(this)) {}

void WaveformNode::update(const WaveformGeometry& geometry, const Colours& colours) {
    QList<Point> band;
    appendRoundedRect(band, geometry.band(), bandRadius);
    fill(m_band, band, colours.accent, bandOpacity);

    QList<Point> selected;
    QList<Point> other;
    for (const WaveformGeometry::Bar& bar : geometry.bars())
        appendRoundedRect(bar.selected ? selected : other, bar.rect, barRadius);
    fill(m_selectedBars, selected, colours.accent, 1);
    fill(m_otherBars, other, colours.secondary, otherBarOpacity);

    QList<Point> dashes;
    for (const double x : geometry.dashes()) {
        for (double y = 0; y < WaveformGeometry::height; y += dashOn + dashOff) {
            const double bottom = std::min(y + dashOn, WaveformGeometry::height);
            appendRect(dashes, QRectF(x - dashWidth / 2, y, dashWidth, bottom - y));
        }
    }
    fill(m_dashes, dashes, colours.secondary, dashOpacity);

    QList<Point> playhead;
    if (const double x = geometry.playheadX(); x >= 0)
        appendRect(playhead,
                   QRectF(x - playheadWidth / 2, 0, playheadWidth, WaveformGeometry::height));
    fill(m_playhead, playhead, colours.primary, 1);
}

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
