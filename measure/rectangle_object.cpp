// RectangleObject: making its corners, dragging a corner with the opposite one fixed, its size
// and area, and its drawing.

#include "measure/rectangle_object.h"

#include "measure/geometry.h"
#include "measure/tool_type.h"
#include "measure/transform_context.h"

namespace Measure {

namespace {

using geometry::Point;

// Directions are scaled up before intersecting, so that corners a fraction of a pixel apart
// still give a usable direction in single precision.
constexpr float directionScale = 100000.0f;

} // namespace

RectangleObject::RectangleObject(ITransformContext* context, Points corners)
    : VertexObject(context, std::move(corners)) {
    setType(ToolType::Rectangle);
    setClosedShape(true);
}

VertexObject::Points RectangleObject::cornersFrom(zorgx::Vec2<float> p0, zorgx::Vec2<float> p1) {
    return {{p0.x, p0.y}, {p1.x, p0.y}, {p1.x, p1.y}, {p0.x, p1.y}};
}

void RectangleObject::update(zorgx::Vec2<float> dataPoint) {
    const int k = hoveredVertex_;
    if (k >= 0 && k < 4 && points_.size() == 4) {
        if (!dragCorner(k, dataPoint)) {
            return; // a degenerate result is ignored, notification and label included
        }
    }
    MeasureObject::update(dataPoint);
    updateInternal();
    updateRelativeLocation(annotationLocation_);
}

// Moves corner k to the point (kept inside the view) with the opposite corner fixed. The new
// neighbours lie where the rectangle's sides, kept parallel, meet again. False when the
// result would be degenerate; the corners are then unchanged.
bool RectangleObject::dragCorner(int k, zorgx::Vec2<float> dataPoint) {
    const Point q = fixLocation(dataPoint);
    const Point c = points_[k];
    const Point next = points_[(k + 1) % 4];
    const Point opposite = points_[(k + 2) % 4];

    const Point u = geometry::scale(geometry::sub(next, opposite), directionScale);
    const Point v = geometry::scale(geometry::sub(next, c), directionScale);
    const float denominator = u.y * v.x - u.x * v.y;

    Point newNext;
    Point newPrevious;
    if (denominator != 0.0f) {
        const float t = (u.x * (q.y - opposite.y) - u.y * (q.x - opposite.x)) / denominator;
        newNext = geometry::add(q, geometry::scale(v, t));
        const Point w = geometry::sub(q, newNext);
        newPrevious = geometry::add(opposite, w);
        if (geometry::distance(w, {0, 0}) * geometry::distance(newNext, newPrevious) < 1.0f) {
            return false;
        }
    } else {
        // Sides of zero length have no direction (a rectangle drawn from two points on one
        // vertical or horizontal line): rebuild it axis-aligned from the opposite corner, so
        // that dragging can open it up again.
        const bool even = k % 2 == 0;
        newNext = even ? Point{opposite.x, q.y} : Point{q.x, opposite.y};
        newPrevious = even ? Point{q.x, opposite.y} : Point{opposite.x, q.y};
        if (geometry::distance(q, newNext) * geometry::distance(q, newPrevious) < 1.0f) {
            return false;
        }
    }
    points_[k] = q;
    points_[(k + 1) % 4] = newNext;
    points_[(k + 3) % 4] = newPrevious;
    return true;
}

void RectangleObject::render(zorgx::Graphics* graphics, zorgx::gui& gui) {
    if (points_.size() == 4) {
        VertexObject::render(graphics, gui);
    }
}

float RectangleObject::width() {
    if (points_.size() != 4) {
        return 0.0f;
    }
    return context_->round(geometry::distance(points_[1], points_[0]) / DPI());
}

float RectangleObject::height() {
    if (points_.size() != 4) {
        return 0.0f;
    }
    return context_->round(geometry::distance(points_[2], points_[1]) / DPI());
}

float RectangleObject::area() {
    if (points_.size() != 4) {
        return 0.0f;
    }
    const float sides =
        geometry::distance(points_[1], points_[0]) * geometry::distance(points_[2], points_[1]);
    return context_->round(sides / (DPI() * DPI()));
}

} // namespace Measure
