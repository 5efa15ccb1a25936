#pragma once

// The line walk shared by the edge-directed image loops (portable and SSE4.1).
//
// Only a template over the per-line callback lives here, so every instruction set gets its
// own instance and no inline code is shared between differently compiled files.

#include "img_filter/demosaic_edge/by_edge.h"
#include "img_filter/demosaic_edge/by_pattern.h"

#include <cstddef>
#include <cstdint>

namespace by_edge_internal {

// Walks the lines of one slice of height h (even, at least 2) and calls
// convert(pattern, line_data) once per line, top to bottom:
// - destination flags bit 2 clear: the destination view is written upside down;
// - the line above line 0 is line -1 when source flags bit 0 is set, else line 1;
// - the line below line h - 1 is line h when source flags bit 1 is set, else line h - 2.
template <class Convert>
void walk_slice(const img::img_descriptor& dst, const img::img_descriptor& src, Convert&& convert)
{
    const int h = src.dim.cy;
    if (h <= 0) {
        return;
    }
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src.planes[0].data);
    const std::ptrdiff_t sp = src.planes[0].pitch;
    uint8_t* d = reinterpret_cast<uint8_t*>(dst.planes[0].data);
    std::ptrdiff_t dp = dst.planes[0].pitch;
    if (!(dst.flags & 4u) && dst.dim.cy > 0) {
        d += std::ptrdiff_t(dst.dim.cy - 1) * dp;
        dp = -dp;
    }
    const auto p0 = img_filter::transform::by_pattern_from_fourcc(src.type);
    const auto p1 = img_filter::transform::partner_pattern(p0);
    auto line = [&](std::ptrdiff_t y) { return s + y * sp; };

    line_data ld;
    ld.above = (src.flags & 1u) ? line(-1) : line(1);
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
    ld.below = (src.flags & 2u) ? line(last + 1) : line(last - 1);
    ld.dst = d + std::ptrdiff_t(last) * dp;
    convert(p1, ld);
}

} // namespace by_edge_internal
