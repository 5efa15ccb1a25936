// CircleObject: radius, diameter, perimeter and area, the hit test on its rim, and its drawing.

#include "measure/circle_object.h"

#include <cmath>

#include "measure/circle_outline.h"
#include "measure/geometry.h"
#include "measure/tool_type.h"
#include "measure/transform_context.h"
#include "zorgx/graphics.h"

namespace Measure {

CircleObject::CircleObject(ITransformContext* context, Points points)
    : VertexObject(context, std::move(points)) {
    setType(ToolType::Circle);
    // The radius is set from the points right away; with any count other than two points it stays
    // 0.
    updateInternal();
}

void CircleObject::updateInternal() {
    // Any count other than two leaves the previous radius unchanged.
    if (points_.size() == 2) {
        radius_ = geometry::distance(points_[0], points_[1]);
    }
}

bool CircleObject::mouseOver(float x, float y, bool withEdges) {
    // A vertex hit wins over a rim hit.
    hoveredVertex_ = vertexAt(x, y);
    if (hoveredVertex_ >= 0) {
        return true;
    }
    if (withEdges && !points_.empty()) {
        const auto d = context_->DataPointFromWindowPoint({x, y});
        // Compared in data coordinates: with the centre at (0, 0) and a radius of 50, a cursor
        // that maps to (53, 0) is 3 away from the rim and hits it.
        if (std::fabs(geometry::distance(points_[0], d) - radius_) < rimTolerance) {
            // This marker is stored instead of a vertex index when the rim, not a vertex, is under
            // the cursor.
            hoveredVertex_ = wholeObjectMarker;
            return true;
        }
    }
    return false;
}

void CircleObject::render(zorgx::Graphics* graphics, zorgx::gui& gui) {
    if (points_.size() >= 2) {
        graphics->setLineWidth(lineWidth_);
        graphics->setColor(selectedLineColor());
        // r is the pixel radius; it is passed as both half axes so that the outline is a circle.
        const float r = (radius_ + radius_) * 0.5f;
        drawCircleOutline(context_, graphics, points_[0], r, r);
    }
    VertexObject::render(graphics, gui);
}

float CircleObject::radius() {
    // Divides image pixels by dots per unit: a radius of 80 pixels at a DPI of 8 gives 10 units.
    return radius_ / DPI();
}

float CircleObject::diameter() {
    return (radius_ + radius_) / DPI();
}

float CircleObject::perimeter() {
    return ((pi_ + pi_) * radius_) / DPI();
}

float CircleObject::area() {
    // The area is in square units, so it is divided by DPI twice: 80 pixels at a DPI of 8 gives pi
    // * 6400 / 64, about 314.16.
    return (pi_ * (radius_ * radius_)) / (DPI() * DPI());
}

} // namespace Measure
