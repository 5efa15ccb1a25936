#pragma once

// CircleObject, the measurement of a circle given by its centre and a point on its rim.

#include "measure/measurands.h"
#include "measure/vertex_object.h"

namespace Measure {

// A circle given by its centre and a point on its rim.
class CircleObject : public VertexObject,
                     public IRadiusMeasurand,
                     public IPerimeterMeasurand,
                     public IDiameterMeasurand,
                     public IAreaMeasurand {
public:
    // The rim is hit within this many image pixels.
    static constexpr float rimTolerance = 5.0f;

    // Takes pi and the radius from the two points at once.
    CircleObject(ITransformContext* context, Points points);

    bool mouseOver(float x, float y, bool withEdges) override;
    void render(zorgx::Graphics* graphics, zorgx::gui& gui) override;
    // Keeps the radius equal to the distance between the two vertices.
    void updateInternal() override;

    float radius() override;
    float area() override;
    float perimeter() override;
    float diameter() override;

    // The radius in image pixels.
    float pixelRadius() const { return radius_; }

private:
    // The float nearest to pi.
    float pi_ = 3.1415927f;
    float radius_ = 0.0f;
};

} // namespace Measure
