#pragma once

// Point arithmetic of the measurement objects, in single precision like every measured value.

#include <cmath>

#include "base/vec2.h"

// Single-precision point arithmetic of the measurement objects. Every measured value is
// computed in float, so these stay in float too.
namespace Measure::geometry {

using Point = zorgx::Vec2<float>;

inline Point add(Point a, Point b) {
    return {a.x + b.x, a.y + b.y};
}

inline Point sub(Point a, Point b) {
    return {a.x - b.x, a.y - b.y};
}

inline Point scale(Point a, float f) {
    return {a.x * f, a.y * f};
}

// Euclidean distance |a - b|.
inline float distance(Point a, Point b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// True when the segments a0-a1 and b0-b1 cross strictly inside both; parallel segments never
// cross.
inline bool segmentsCross(Point a0, Point a1, Point b0, Point b1) {
    const Point r = sub(a1, a0);
    const Point s = sub(b1, b0);
    const float denominator = r.x * s.y - r.y * s.x;
    if (denominator == 0.0f) {
        return false;
    }
    const Point d = sub(b0, a0);
    const float t = (d.x * s.y - d.y * s.x) / denominator;
    const float u = (d.x * r.y - d.y * r.x) / denominator;
    return t > 0.0f && t < 1.0f && u > 0.0f && u < 1.0f;
}

} // namespace Measure::geometry
