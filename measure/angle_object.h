#pragma once

// AngleObject, the measurement of the angle between two legs that meet in a vertex.

#include "measure/measurands.h"
#include "measure/vertex_object.h"

namespace Measure {

// The angle between two legs: first leg end, vertex of the angle, second leg end. Measures
// between 0 and 180 degrees and draws an arc along the smaller angle.
class AngleObject : public VertexObject, public IArcAngle {
public:
    // Radius of the arc in window pixels.
    static constexpr float arcRadius = 32.0f;

    AngleObject(ITransformContext* context, Points points);

    void render(zorgx::Graphics* graphics, zorgx::gui& gui) override;
    float angle() override;

private:
    void drawArc(zorgx::Graphics* graphics);
};

} // namespace Measure
