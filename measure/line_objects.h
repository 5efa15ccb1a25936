#pragma once

// The line measurements: a straight line, an open polyline and the calibration line.

#include "measure/measurands.h"
#include "measure/vertex_object.h"

namespace Measure {

// A straight line of two vertices.
class LineObject : public VertexObject, public ILengthMeasurand {
public:
    LineObject(ITransformContext* context, Points points);
    void render(zorgx::Graphics* graphics, zorgx::gui& gui) override;
    float length() override;
};

// An open polyline of two or more vertices.
class MultilineObject : public VertexObject, public ILengthMeasurand {
public:
    MultilineObject(ITransformContext* context, Points points);
    void render(zorgx::Graphics* graphics, zorgx::gui& gui) override;
    float length() override;
};

// The line the user draws over a reference of known length while calibrating. Its length is
// in image pixels, whatever the calibration.
class CalibrationObject : public VertexObject, public ILengthMeasurand {
public:
    CalibrationObject(ITransformContext* context, Points points);
    void render(zorgx::Graphics* graphics, zorgx::gui& gui) override;
    float length() override;
};

// Length in image pixels of the open polyline through the points.
float polylineLength(const VertexObject::Points& points);

} // namespace Measure
