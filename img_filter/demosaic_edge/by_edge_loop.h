#pragma once

// The line walk and the per-line dispatch shared by the edge-directed image loops (portable,
// SSE4.1 and AVX2).
//
// Only templates over the per-line callback live here, so every instruction set gets its own
// instance and no inline code is shared between differently compiled files.

#include "img_filter/demosaic_edge/by_edge.h"
#include "img_filter/fmt_common/by_pattern.h"

#include <cstddef>
#include <cstdint>

namespace by_edge_internal {
using img::by_transform::by_pattern;
}

namespace by_edge_internal {

// Walks the lines of one slice of height h (even, at least 2) and calls
// convert(pattern, line_data) once per line, top to bottom:
// - destination flags bit 2 clear: the destination view is written upside down;
// - the line above line 0 is line -1 when source flags bit 0 is set, else line 1;
// - the line below line h - 1 is line h when source flags bit 1 is set, else line h - 2.
template <class Convert>
void walk_slice(const img::img_descriptor& dst, const img::img_descriptor& src, Convert&& convert) {
    const int h = src.dim.cy;
    if (h <= 0) {
        return;
    }
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src.planes[0].data);
    const std::ptrdiff_t sp = src.planes[0].pitch;
    uint8_t* d = reinterpret_cast<uint8_t*>(dst.planes[0].data);
    std::ptrdiff_t dp = dst.planes[0].pitch;
    if (!(dst.flags & img::desc_flags::orientation_handled) && dst.dim.cy > 0) {
        d += std::ptrdiff_t(dst.dim.cy - 1) * dp;
        dp = -dp;
    }
    const auto p0 = img_filter::transform::by_pattern_from_fourcc(src.type);
    const auto p1 = img_filter::transform::partner_pattern(p0);
    auto line = [&](std::ptrdiff_t y) { return s + y * sp; };

    line_data ld;
    ld.above = (src.flags & img::desc_flags::lines_above_valid) ? line(-1) : line(1);
    ld.current = line(0);
    ld.below = line(1);
    ld.dst = d;
    convert(p0, ld);

    for (int y = 1; y <= h - 3; y += 2) {
        ld.above = line(y - 1);
        ld.current = line(y);
        ld.below = line(y + 1);
        ld.dst = d + std::ptrdiff_t(y) * dp;
        convert(p1, ld);

        ld.above = line(y);
        ld.current = line(y + 1);
        ld.below = line(y + 2);
        ld.dst = d + std::ptrdiff_t(y + 1) * dp;
        convert(p0, ld);
    }

    const int last = h - 1;
    ld.above = line(last - 1);
    ld.current = line(last);
    ld.below = (src.flags & img::desc_flags::lines_below_valid) ? line(last + 1) : line(last - 1);
    ld.dst = d + std::ptrdiff_t(last) * dp;
    convert(p1, ld);
}

namespace detail {

template <int P, class Convert>
void dispatch_options(bool color_matrix, bool green_smoothing, Convert& convert) {
    if (color_matrix) {
        if (green_smoothing) {
            convert.template operator()<P, true, true>();
        } else {
            convert.template operator()<P, true, false>();
        }
    } else {
        if (green_smoothing) {
            convert.template operator()<P, false, true>();
        } else {
            convert.template operator()<P, false, false>();
        }
    }
}

} // namespace detail

// Calls convert.template operator()<P, CM, GS>() with the line pattern P (0 .. 3) and the two
// option flags as compile-time values, so every combination runs a line kernel of its own.
template <class Convert>
void dispatch_line(by_pattern p, bool color_matrix, bool green_smoothing, Convert&& convert) {
    switch (static_cast<int>(p)) {
    case 0:
        return detail::dispatch_options<0>(color_matrix, green_smoothing, convert);
    case 1:
        return detail::dispatch_options<1>(color_matrix, green_smoothing, convert);
    case 2:
        return detail::dispatch_options<2>(color_matrix, green_smoothing, convert);
    case 3:
        return detail::dispatch_options<3>(color_matrix, green_smoothing, convert);
    default:
        return;
    }
}

} // namespace by_edge_internal
