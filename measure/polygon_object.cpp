// PolygonObject: its area by the shoelace formula, its perimeter and its drawing.

#include "measure/polygon_object.h"

#include <cmath>

#include "measure/geometry.h"
#include "measure/line_objects.h"
#include "measure/tool_type.h"
#include "measure/transform_context.h"

namespace Measure {

PolygonObject::PolygonObject(ITransformContext* context, Points points)
    : VertexObject(context, std::move(points)) {
    setType(ToolType::Polygon);
    setClosedShape(true);
}

void PolygonObject::render(zorgx::Graphics* graphics, zorgx::gui& gui) {
    if (points_.size() >= 2) {
        VertexObject::render(graphics, gui);
    }
}

// Shoelace formula over all edges, the closing one included; either orientation.
float PolygonObject::area() {
    const std::size_t n = points_.size();
    if (n < 3) {
        return 0.0f;
    }
    float sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& a = points_[i];
        const auto& b = points_[(i + 1) % n];
        sum += a.x * b.y - a.y * b.x;
    }
    return std::fabs(sum * 0.5f / (DPI() * DPI()));
}

float PolygonObject::perimeter() {
    if (points_.size() < 2) {
        return 0.0f;
    }
    const float closing = geometry::distance(points_.back(), points_.front());
    return context_->round((polylineLength(points_) + closing) / DPI());
}

} // namespace Measure
