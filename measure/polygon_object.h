#pragma once

// PolygonObject, the measurement of a closed polygon's perimeter and area.

#include "measure/measurands.h"
#include "measure/vertex_object.h"

namespace Measure {

// A closed polygon of two or more vertices.
class PolygonObject : public VertexObject, public IPerimeterMeasurand, public IAreaMeasurand {
public:
    PolygonObject(ITransformContext* context, Points points);
    void render(zorgx::Graphics* graphics, zorgx::gui& gui) override;
    float area() override;
    float perimeter() override;
};

} // namespace Measure
