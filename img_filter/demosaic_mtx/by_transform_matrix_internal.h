#pragma once

// Shared pieces of the matrix demosaic kernels: the per-phase factor record, its builder, the
// line records and the walk over the lines of a slice.

#include "img_filter/demosaic_mtx/by_matrix.h"
#include "img_filter/fmt_common/by_pattern.h"

#include <cstddef>
#include <cstdint>

namespace img_filter::transform::by_matrix::impl {

// Neighbourhood groups of the pixel at (x, y), S the source sample:
//   0 S(x, y)                      1 S(x-1, y) + S(x+1, y)       2 S(x-2, y) + S(x+2, y)
//   3 S(x, y-1) + S(x, y+1)        4 the four diagonal neighbours 5 S(x, y-2) + S(x, y+2)
// Output channel k (0 R or Y, 1 G or U, 2 B or V) = sum of f[6k + i] * group i, plus f[18 + k].
// Phases are numbered like by_pattern: the colours of the pixel and its right neighbour.
struct mul_factors_for_by_arr {
    float factors[4][21];
};

// Builds the factors for a destination fourcc (YUV destinations get YUV factors, every other
// code RGB factors) and a full-scale value (255 for 8-bit, 65535 for 16-bit sources).
mul_factors_for_by_arr
calc_by_mat_factors(const img_filter::transform::by_matrix::by_alg_options& opt,
                    img::fourcc dst_type, float full_scale);

// Phase of the odd columns of a line whose even columns have phase p: BG <-> GB, GR <-> RG.
constexpr int odd_column_phase(int p) {
    return p ^ 1;
}

// Tags selecting the planar layouts "YU8p" and "YUGp".
struct YUV8Planar {};
struct YUV16Planar {};

// One destination line: source lines y-2 .. y+2 (after border substitution) and line y of
// destination planes 0, 1 and 2.
struct transform_line_params {
    const uint8_t* src[5];
    uint8_t* dst[3];
};

// One line pair of the "YV12" kernels: the even line leaves its chroma pair sums in sum_a and
// sum_b, the odd line adds its own and writes the chroma line.
struct transform_line_params_yv12 {
    uint8_t* luma_even;
    uint8_t* luma_odd;
    uint8_t* chroma_u; // receives output channel 1 (plane 2 of "YV12")
    uint8_t* chroma_v; // receives output channel 2 (plane 1 of "YV12")
    uint16_t* sum_a;   // pair sums of channel 1 of the even line
    uint16_t* sum_b;   // pair sums of channel 2 of the even line
};

// The five source lines y-2 .. y+2 of one line.
struct transform_line_src {
    const uint8_t* lines[5];
};

// Walks lines 0 .. h-1 of a slice in order and calls per_line(y, pattern, src_lines) with the
// source lines y-2 .. y+2. A line above the slice is read from two lines further down unless
// flags bit 0 is set, a line below from two lines further up unless flags bit 1 is set.
// Requires an even height of at least 4. A template only, so each instruction set has its own.
template <class PerLine>
void walk_lines(const img::img_descriptor& src, PerLine&& per_line) {
    const int h = src.dim.cy;
    const uint8_t* base = src.planes[0].data;
    const std::ptrdiff_t pitch = src.planes[0].pitch;
    const bool above_valid = (src.flags & img::desc_flags::lines_above_valid) != 0;
    const bool below_valid = (src.flags & img::desc_flags::lines_below_valid) != 0;
    const auto p0 = img_filter::transform::by_pattern_from_fourcc(src.type);
    const auto p1 = img_filter::transform::partner_pattern(p0);
    for (int y = 0; y < h; ++y) {
        transform_line_src lines;
        for (int i = 0; i < 5; ++i) {
            int r = y - 2 + i;
            if (r < 0 && !above_valid) {
                r += 2;
            } else if (r >= h && !below_valid) {
                r -= 2;
            }
            lines.lines[i] = base + std::ptrdiff_t(r) * pitch;
        }
        per_line(y, (y & 1) ? p1 : p0, lines);
    }
}

} // namespace img_filter::transform::by_matrix::impl
