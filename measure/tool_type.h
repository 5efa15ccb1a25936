#pragma once

// ToolType, which names both the measurement tools and the kinds of object they make.

#include <string>

namespace Measure {

// Names both the measurement tools and the kinds of object they make; every object carries
// the value of the tool that made it, and the objects file stores it.
enum ToolType : int {
    Select = 0,
    Line = 1,
    Multiline = 2,
    Polygon = 3,
    Rectangle = 4,
    Circle = 5,
    Angle = 6,
    Annotation = 7,
    Eraser = 8,
};

// The type of the calibration line; no tool makes it, so it has no name.
constexpr int calibrationLineType = 9;

// English name of a value ("Line"); "Unknown" for every value outside the enumeration.
std::string ToolTypeToString(ToolType type);

} // namespace Measure
