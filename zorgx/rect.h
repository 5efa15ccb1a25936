#pragma once

// Rect, an integer rectangle by its edges, with overlap and intersection.

#include <algorithm>
#include <cstdint>

namespace zorgx {

// An integer rectangle given by its edges. right and bottom are coordinates, not sizes; callers
// that need a size use right - left and bottom - top.
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    // True when the rectangles share at least one point; touching edges count.
    static constexpr bool overlap(Rect a, Rect b) {
        return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
    }

    // The common part of both rectangles, or {0, 0, 0, 0} when they are disjoint.
    static constexpr Rect intersect(Rect a, Rect b) {
        const Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom)};
        if (r.left > r.right || r.bottom < r.top) {
            return {};
        }
        return r;
    }

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

} // namespace zorgx
