#pragma once

// Drawing a circle or ellipse outline as a polygon, shared by the circle object and the circle
// tool's preview.

#include "base/vec2.h"

namespace zorgx {
class Graphics;
}

namespace Measure {

class ITransformContext;

// Number of straight segments an ellipse with these half axes (window-independent, in data
// points) is drawn with: 12 for small ones, otherwise |rx| + |ry| rounded down to a multiple
// of 4, at most 1024.
int circleSegmentCount(float rx, float ry);

// Draws the ellipse around a data point as a closed polygon in the current colour and line
// width. Segment k runs between the angles (k - 0.5) and (k + 0.5) times 2 pi / n.
void drawCircleOutline(ITransformContext* context, zorgx::Graphics* graphics,
                       zorgx::Vec2<float> centre, float rx, float ry);

} // namespace Measure
