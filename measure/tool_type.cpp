// The English names of the measurement tool types.

#include "measure/tool_type.h"

#include <array>

namespace Measure {

std::string ToolTypeToString(ToolType type) {
    static constexpr std::array<const char*, 9> names{"Select",  "Line",       "Multiline",
                                                      "Polygon", "Rectangle",  "Circle",
                                                      "Angle",   "Annotation", "Eraser"};
    // Casting to unsigned turns a negative value into a very large index, so negative values and
    // values past Eraser both give "Unknown".
    const auto index = static_cast<unsigned>(type);
    return index < names.size() ? names[index] : "Unknown";
}

} // namespace Measure
