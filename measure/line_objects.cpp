// Lengths and drawing of the line, polyline and calibration line objects.

#include "measure/line_objects.h"

#include "measure/geometry.h"
#include "measure/tool_type.h"
#include "measure/transform_context.h"

namespace Measure {

// Sums the straight distances between consecutive points, so an empty or one-point list gives 0;
// for example, (0,0), (3,4), (3,10) gives 5 + 6 = 11.
float polylineLength(const VertexObject::Points& points) {
    float sum = 0.0f;
    for (std::size_t i = 1; i < points.size(); ++i) {
        sum += geometry::distance(points[i - 1], points[i]);
    }
    return sum;
}

LineObject::LineObject(ITransformContext* context, Points points)
    : VertexObject(context, std::move(points)) {
    setType(ToolType::Line);
}

void LineObject::render(zorgx::Graphics* graphics, zorgx::gui& gui) {
    // The line is drawn only when it has exactly two vertices, so a line still being placed is not
    // drawn.
    if (points_.size() == 2) {
        VertexObject::render(graphics, gui);
    }
}

float LineObject::length() {
    if (points_.size() < 2) {
        return 0.0f;
    }
    // The pixel distance is divided by the context's DPI and then rounded by the context, which
    // gives a value in the calibrated unit.
    return context_->round(geometry::distance(points_[0], points_[1]) / DPI());
}

MultilineObject::MultilineObject(ITransformContext* context, Points points)
    : VertexObject(context, std::move(points)) {
    setType(ToolType::Multiline);
}

void MultilineObject::render(zorgx::Graphics* graphics, zorgx::gui& gui) {
    if (points_.size() >= 2) {
        VertexObject::render(graphics, gui);
    }
}

float MultilineObject::length() {
    if (points_.size() < 2) {
        return 0.0f;
    }
    // The summed pixel length of every segment is scaled and rounded the same way as in
    // LineObject::length.
    return context_->round(polylineLength(points_) / DPI());
}

CalibrationObject::CalibrationObject(ITransformContext* context, Points points)
    : VertexObject(context, std::move(points)) {
    setType(calibrationLineType);
}

void CalibrationObject::render(zorgx::Graphics* graphics, zorgx::gui& gui) {
    if (points_.size() >= 2) {
        VertexObject::render(graphics, gui);
    }
}

float CalibrationObject::length() {
    if (points_.size() < 2) {
        return 0.0f;
    }
    // The distance is neither divided by DPI nor rounded, so the pixel length does not depend on
    // the current calibration.
    return geometry::distance(points_[0], points_[1]);
}

} // namespace Measure
