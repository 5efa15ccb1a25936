#pragma once

// RectangleObject, the measurement of a rectangle that may be turned with the view.

#include "measure/measurands.h"
#include "measure/vertex_object.h"

namespace Measure {

// A rectangle of four corners in order around it; it may be turned by the view's
// rotations. Dragging a corner keeps the opposite corner and the orientation.
class RectangleObject : public VertexObject, public IRectMeasurand, public IAreaMeasurand {
public:
    RectangleObject(ITransformContext* context, Points corners);

    // The four corners of the axis-aligned rectangle with the opposite corners p0 and p1:
    // (x0, y0), (x1, y0), (x1, y1), (x0, y1).
    static Points cornersFrom(zorgx::Vec2<float> p0, zorgx::Vec2<float> p1);

    void update(zorgx::Vec2<float> dataPoint) override;
    void render(zorgx::Graphics* graphics, zorgx::gui& gui) override;
    float area() override;
    float width() override;
    float height() override;

private:
    bool dragCorner(int corner, zorgx::Vec2<float> dataPoint);
};

} // namespace Measure
