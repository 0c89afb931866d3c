#include "WaveformNode.h"

#include <QQuickWindow>
#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <QSGRectangleNode>

#include <algorithm>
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

QSGGeometryNode* makeGeometryNode() {
    auto* node = new QSGGeometryNode;
    auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 0);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    node->setGeometry(geometry);
    node->setFlag(QSGNode::OwnsGeometry);
    node->setMaterial(new QSGFlatColorMaterial);
    node->setFlag(QSGNode::OwnsMaterial);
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
    const Point middle{float(r.center().x()), float(r.center().y())};
    for (std::size_t i = 0; i < rim.size(); ++i)
        out << middle << rim[i] << rim[(i + 1) % rim.size()];
}

QColor faded(QColor colour, double opacity) {
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

} // namespace

WaveformNode::WaveformNode(QQuickWindow* softwareWindow) : m_softwareWindow(softwareWindow) {
    for (QSGNode*& layer : m_layers) {
        layer = softwareWindow ? new QSGNode : makeGeometryNode();
        appendChildNode(layer);
    }
}

void WaveformNode::update(const WaveformGeometry& geometry, const Colours& colours) {
    fill(Band, {geometry.band()}, bandRadius, faded(colours.accent, bandOpacity));

    QList<QRectF> selected;
    QList<QRectF> other;
    for (const WaveformGeometry::Bar& bar : geometry.bars())
        (bar.selected ? selected : other).append(bar.rect);
    fill(SelectedBars, selected, barRadius, colours.accent);
    fill(OtherBars, other, barRadius, faded(colours.secondary, otherBarOpacity));

    QList<QRectF> dashes;
    for (const double x : geometry.dashes()) {
        for (double y = 0; y < WaveformGeometry::height; y += dashOn + dashOff) {
            const double bottom = std::min(y + dashOn, WaveformGeometry::height);
            dashes.append(QRectF(x - dashWidth / 2, y, dashWidth, bottom - y));
        }
    }
    fill(Dashes, dashes, 0, faded(colours.secondary, dashOpacity));

    QList<QRectF> playhead;
    if (const double x = geometry.playheadX(); x >= 0)
        playhead.append(QRectF(x - playheadWidth / 2, 0, playheadWidth, WaveformGeometry::height));
    fill(Playhead, playhead, 0, colours.primary);
}

void WaveformNode::fill(Layer layer, const QList<QRectF>& shapes, double radius, QColor colour) {
    QSGNode* parent = m_layers[layer];
    if (m_softwareWindow) {
        while (parent->childCount() > shapes.size()) {
            QSGNode* last = parent->lastChild();
            parent->removeChildNode(last);
            delete last;
        }
        while (parent->childCount() < shapes.size())
            parent->appendChildNode(m_softwareWindow->createRectangleNode());
        QSGNode* child = parent->firstChild();
        for (const QRectF& shape : shapes) {
            auto* rectangle = static_cast<QSGRectangleNode*>(child);
            rectangle->setRect(shape);
            rectangle->setColor(colour);
            child = child->nextSibling();
        }
        return;
    }
    QList<Point> vertices;
    vertices.reserve(shapes.size() * (radius > 0 ? verticesPerRoundedRect : verticesPerRect));
    for (const QRectF& shape : shapes) {
        if (radius > 0)
            appendRoundedRect(vertices, shape, radius);
        else
            appendRect(vertices, shape);
    }
    auto* node = static_cast<QSGGeometryNode*>(parent);
    QSGGeometry* geometry = node->geometry();
    geometry->allocate(int(vertices.size()));
    std::copy(vertices.cbegin(), vertices.cend(), geometry->vertexDataAsPoint2D());
    node->markDirty(QSGNode::DirtyGeometry);
    auto* material = static_cast<QSGFlatColorMaterial*>(node->material());
    if (material->color() != colour) {
        material->setColor(colour);
        node->markDirty(QSGNode::DirtyMaterial);
    }
}

QSGGeometryNode* WaveformNode::geometryLayer(Layer layer) const {
    return m_softwareWindow ? nullptr : static_cast<QSGGeometryNode*>(m_layers[layer]);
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
