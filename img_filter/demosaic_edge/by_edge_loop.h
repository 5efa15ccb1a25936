#pragma once

// The line walk and the per-line dispatch shared by the edge-directed image loops (portable,
// SSE4.1 and AVX2).
//
// Only templates over the per-line callback live here, so every instruction set gets its own
// instance and no inline code is shared between differently compiled files.

#include "img_filter/demosaic_edge/by_edge.h"
#include "img_filter/fmt_common/by_pattern.h"
#include "img_filter/whitebalance/wb_order.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace by_edge_internal {
using img::by_transform::by_pattern;
}

namespace by_edge_internal {

// Walks the lines of one slice of height h (even, at least 2) and calls
// convert(pattern, line_data) once per line, top to bottom:
// - destination flags bit 2 clear: the destination view is written upside down;
// - the line above line 0 is line -1 when source flags bit 0 is set, else line 1;
// - the line below line h - 1 is line h when source flags bit 1 is set, else line h - 2.
// The source lines come from line_at(k), k in -1 .. h. Per output line it is asked for the
// line above, the current line and the line below, in that order, and the lines it asks for are
// never more than two lines above the highest line asked for so far.
template <class LineAt, class Convert>
void walk_slice_lines(const img::img_descriptor& dst, const img::img_descriptor& src,
                      LineAt&& line_at, Convert&& convert) {
    const int h = src.dim.cy;
    if (h <= 0) {
        return;
    }
    uint8_t* d = reinterpret_cast<uint8_t*>(dst.planes[0].data);
    std::ptrdiff_t dp = dst.planes[0].pitch;
    if (!(dst.flags & img::desc_flags::orientation_handled) && dst.dim.cy > 0) {
        d += std::ptrdiff_t(dst.dim.cy - 1) * dp;
        dp = -dp;
    }
    const auto p0 = img_filter::transform::by_pattern_from_fourcc(src.type);
    const auto p1 = img_filter::transform::partner_pattern(p0);

    line_data ld;
    ld.above = line_at((src.flags & img::desc_flags::lines_above_valid) ? -1 : 1);
    ld.current = line_at(0);
    ld.below = line_at(1);
    ld.dst = d;
    convert(p0, ld);

    for (int y = 1; y <= h - 3; y += 2) {
        ld.above = line_at(y - 1);
        ld.current = line_at(y);
        ld.below = line_at(y + 1);
        ld.dst = d + std::ptrdiff_t(y) * dp;
        convert(p1, ld);

        ld.above = line_at(y);
        ld.current = line_at(y + 1);
        ld.below = line_at(y + 2);
        ld.dst = d + std::ptrdiff_t(y + 1) * dp;
        convert(p0, ld);
    }

    const int last = h - 1;
    ld.above = line_at(last - 1);
    ld.current = line_at(last);
    ld.below = line_at((src.flags & img::desc_flags::lines_below_valid) ? last + 1 : last - 1);
    ld.dst = d + std::ptrdiff_t(last) * dp;
    convert(p1, ld);
}

// The slice's source lines as they are.
template <class Convert>
void walk_slice(const img::img_descriptor& dst, const img::img_descriptor& src, Convert&& convert) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src.planes[0].data);
    const std::ptrdiff_t sp = src.planes[0].pitch;
    walk_slice_lines(
        dst, src, [s, sp](int k) { return s + std::ptrdiff_t(k) * sp; }, convert);
}

// The slice's source lines white-balanced: each line is multiplied by its gains once, into one
// of three line buffers, the moment the walk first asks for it (the walk needs at most the line
// above, the current line and the line below at a time). Line k is balanced with the gains of
// its parity: line 0 of the slice has the colour order of the source fourcc.
// balance(out, in, width, gain of even columns, gain of odd columns) balances one line.
template <class Balance, class Convert>
void walk_slice_balanced(const img::img_descriptor& dst, const img::img_descriptor& src,
                         const img_filter::transform::by_edge::options& opt, Balance&& balance,
                         Convert&& convert) {
    const int w = src.dim.cx;
    if (src.dim.cy <= 0 || w <= 0) {
        return;
    }
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src.planes[0].data);
    const std::ptrdiff_t sp = src.planes[0].pitch;
    // [line parity][column parity], placed as the white-balance kernels place them.
    namespace wb = img_filter::whitebalance;
    const int order = wb::order_in(static_cast<uint32_t>(src.type), wb::by8_codes);
    const auto placed = wb::place<uint8_t>(order, opt.wb_gains[0], opt.wb_gains[1], opt.wb_gains[2],
                                           opt.wb_gains[3]);
    const uint8_t gains[2][2] = {{placed.v[0], placed.v[1]}, {placed.v[2], placed.v[3]}};

    // Lines up to max_stack_wb_width samples are balanced on the stack, wider ones on the heap.
    constexpr int capacity = img_filter::transform::by_edge::max_stack_wb_width;
    alignas(64) uint8_t stack_lines[3][capacity + 64];
    std::unique_ptr<uint8_t[]> heap_lines;
    std::ptrdiff_t stride = capacity + 64;
    uint8_t* lines = &stack_lines[0][0];
    if (w > capacity) {
        stride = (std::ptrdiff_t(w) + 64 + 63) & ~std::ptrdiff_t(63);
        heap_lines.reset(new uint8_t[3 * stride + 64]);
        lines =
            heap_lines.get() + ((64 - (reinterpret_cast<uintptr_t>(heap_lines.get()) & 63)) & 63);
    }
    int next = (src.flags & img::desc_flags::lines_above_valid) ? -1 : 0;
    auto line_at = [&](int k) -> const uint8_t* {
        for (; next <= k; ++next) {
            const auto& g = gains[next & 1];
            balance(lines + (next + 3) % 3 * stride, s + std::ptrdiff_t(next) * sp, w, g[0], g[1]);
        }
        return lines + (k + 3) % 3 * stride;
    };
    walk_slice_lines(dst, src, line_at, convert);
}

// The slice's lines white-balanced when the options ask for it, else as they are.
template <class Balance, class Convert>
void walk_slice(const img::img_descriptor& dst, const img::img_descriptor& src,
                const img_filter::transform::by_edge::options& opt, Balance&& balance,
                Convert&& convert) {
    if (opt.use_whitebalance) {
        walk_slice_balanced(dst, src, opt, balance, convert);
    } else {
        walk_slice(dst, src, convert);
    }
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
