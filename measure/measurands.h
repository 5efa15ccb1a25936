#pragma once

// The interfaces through which a measurement object reports what it measures (length, area,
// perimeter, diameter, radius, width and height, angle).

namespace Measure {

// What a measurement object measures. Each value is in the calibrated unit of the object's
// workspace: lengths in its length unit, areas in its square, angles in degrees. Callers
// find the interfaces on an object with a dynamic cast.

class ILengthMeasurand {
public:
    virtual ~ILengthMeasurand() = default;
    virtual float length() = 0;
};

class IAreaMeasurand {
public:
    virtual ~IAreaMeasurand() = default;
    virtual float area() = 0;
};

class IPerimeterMeasurand {
public:
    virtual ~IPerimeterMeasurand() = default;
    virtual float perimeter() = 0;
};

class IDiameterMeasurand {
public:
    virtual ~IDiameterMeasurand() = default;
    virtual float diameter() = 0;
};

class IRadiusMeasurand {
public:
    virtual ~IRadiusMeasurand() = default;
    virtual float radius() = 0;
};

class IRectMeasurand {
public:
    virtual ~IRectMeasurand() = default;
    virtual float width() = 0;
    virtual float height() = 0;
};

class IArcAngle {
public:
    virtual ~IArcAngle() = default;
    virtual float angle() = 0;
};

} // namespace Measure
