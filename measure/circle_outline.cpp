// The circle outline: how many segments an ellipse is drawn with, and the drawing itself.

#include "measure/circle_outline.h"

#include <cmath>

#include "measure/transform_context.h"
#include "zorgx/graphics.h"

namespace Measure {

namespace {

// The single-precision constants the outline has always been drawn with.
constexpr float outlineTwoPi = 6.283185f;
constexpr int fewestSegments = 12;
constexpr int mostSegments = 1024;

} // namespace

int circleSegmentCount(float rx, float ry) {
    const auto m = static_cast<int>(std::fabs(rx) + std::fabs(ry));
    if (m < fewestSegments) {
        return fewestSegments;
    }
    const int n = m - m % 4;
    return n > mostSegments - 1 ? mostSegments : n;
}

void drawCircleOutline(ITransformContext* context, zorgx::Graphics* graphics,
                       zorgx::Vec2<float> centre, float rx, float ry) {
    const int n = circleSegmentCount(rx, ry);
    const auto at = [&](float angle) {
        return context->WindowPointFromDataPoint(
            graphics, {centre.x + rx * std::cos(angle), centre.y - ry * std::sin(angle)});
    };
    for (int k = 0; k < n; ++k) {
        const float from = (static_cast<float>(k) - 0.5f) * outlineTwoPi / static_cast<float>(n);
        const float to = (static_cast<float>(k) + 0.5f) * outlineTwoPi / static_cast<float>(n);
        const auto a = at(from);
        const auto b = at(to);
        graphics->drawLine(a.x, a.y, b.x, b.y);
    }
}

} // namespace Measure
