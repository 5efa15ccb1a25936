#pragma once

// Pieces shared by the AVX and AVX2 matrix kernels of the kernel libraries: the eight-lane
// factor records, the getter rules and the walk over the lines of a slice. Include only from
// files compiled with -mavx or -mavx2; everything here has internal linkage, so each kernel
// file gets its own copy built with its own instruction set.

#include "img/pixel_types.h"
#include "img_filter/demosaic_mtx/by_transform_matrix_internal.h"
#include "img_filter/fmt_common/bgr_pack_sse41.h"

#include <immintrin.h>

#include <cstring>
#include <type_traits>

namespace img_filter::transform::by_matrix::impl::avx_common {
namespace {

// Factor sets of one line for eight single-precision lanes: lanes 0, 2, 4, 6 hold the factor of
// the phase of the line's even columns, lanes 1, 3, 5, 7 that of its odd columns.
struct alignas(32) by_matrix_factors_avx {
    __m256 v[21];
};

struct factor_records {
    by_matrix_factors_avx rec[4]; // record p: lines whose column 0 has phase p
};

// Vector order of the 8-bit kernels: each output's six weights followed by its constant.
constexpr int k_order_by8[21] = {0,  1,  2,  3,  4,  5,  18, 6,  7,  8, 9,
                                 10, 11, 19, 12, 13, 14, 15, 16, 17, 20};
// Vector order of the 16-bit kernels: all weights, then the three constants.
constexpr int k_order_by16[21] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9, 10,
                                  11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

inline void build_records(const mul_factors_for_by_arr& f, const int (&order)[21],
                          factor_records& out) {
    for (int p = 0; p < 4; ++p) {
        const int q = odd_column_phase(p);
        for (int j = 0; j < 21; ++j) {
            const float a = f.factors[p][order[j]];
            const float b = f.factors[q][order[j]];
            out.rec[p].v[j] = _mm256_setr_ps(a, b, a, b, a, b, a, b);
        }
    }
}

// Which image kernel serves a pair: the getter rules of both kernel libraries.
enum class kernel_depth { none, by8, by16 };

inline kernel_depth choose_kernel(const img::img_type& dst, const img::img_type& src) {
    const int w = src.dim.cx;
    const int h = src.dim.cy;
    if (dst.dim.cx != w || dst.dim.cy != h || (w & 1) || (h & 1) || h < 4) {
        return kernel_depth::none;
    }
    // The line kernels' loads stay inside a line from 20 (8-bit) or 12 (16-bit) columns on.
    if (img::is_bayer8(src.type) && w >= 20 &&
        (dst.type == img::fourcc::BGR3 || dst.type == img::fourcc::BGR4 ||
         dst.type == img::fourcc::YU8p)) {
        return kernel_depth::by8;
    }
    if (img::is_bayer16(src.type) && w >= 12 &&
        (dst.type == img::fourcc::RGB6 || dst.type == img::fourcc::YUGp)) {
        return kernel_depth::by16;
    }
    return kernel_depth::none;
}

// Rounds to nearest (the processor's mode, ties to even) after limiting to max_value. A NaN or
// a sum below the int range converts to INT_MIN, which the later saturating pack makes 0.
inline __m256i round_limited(__m256 v, __m256 max_value) {
    return _mm256_cvtps_epi32(_mm256_min_ps(max_value, v));
}

inline __m128i load16(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

inline void store16(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// Columns 0 and 1 repeat column 2, columns width-2 and width-1 repeat column width-3; a pixel
// is bpp bytes.
inline void repeat_border_columns(uint8_t* line, int width, int bpp) {
    std::memcpy(line + 0 * bpp, line + 2 * bpp, bpp);
    std::memcpy(line + 1 * bpp, line + 2 * bpp, bpp);
    std::memcpy(line + (width - 2) * bpp, line + (width - 3) * bpp, bpp);
    std::memcpy(line + (width - 1) * bpp, line + (width - 3) * bpp, bpp);
}

// Block starts along a line of `width` columns for blocks of `step` columns: 2, 2 + step, ...
// while the block ends before column width - 3, then one block ending exactly at width - 3,
// which may overlap the one before it with the same values.
template <int Step, class Block>
inline void for_each_block(int width, Block&& block) {
    int x0 = 2;
    for (; x0 < width - Step - 3; x0 += Step) {
        block(x0);
    }
    block(width - 2 - Step);
}

// One line of an 8-bit source: blocks of 16 columns, each computed by compute(x0, ch) into the
// channels 0, 1, 2 as bytes and stored in the layout ("BGR3", "BGR4" or "YU8p"), then the
// border columns. Width at least 20.
template <class Layout, class Compute>
inline void line8(int width, const transform_line_params& lp, Compute&& compute) {
    namespace pack = img_filter::transform::bgr_pack::sse41;
    for_each_block<16>(width, [&](int x0) {
        __m128i ch[3];
        compute(x0, ch);
        if constexpr (std::is_same_v<Layout, YUV8Planar>) {
            for (int k = 0; k < 3; ++k) {
                store16(lp.dst[k] + x0, ch[k]);
            }
        } else if constexpr (std::is_same_v<Layout, img::pixel_type::BGRA32>) {
            pack::store_bgra_x16<false>(lp.dst[0] + 4 * x0, ch[2], ch[1], ch[0]);
        } else {
            pack::store_bgr3_x16(lp.dst[0] + 3 * x0, ch[2], ch[1], ch[0]);
        }
    });
    if constexpr (std::is_same_v<Layout, YUV8Planar>) {
        for (int k = 0; k < 3; ++k) {
            repeat_border_columns(lp.dst[k], width, 1);
        }
    } else {
        repeat_border_columns(lp.dst[0], width, sizeof(Layout));
    }
}

// One line of a 16-bit source: blocks of 8 columns computed by compute(x0, ch) into 16-bit
// channels and stored as "RGB6" or "YUGp", then the border columns. Width at least 12.
template <class Layout, class Compute>
inline void line16(int width, const transform_line_params& lp, Compute&& compute) {
    for_each_block<8>(width, [&](int x0) {
        __m128i ch[3];
        compute(x0, ch);
        if constexpr (std::is_same_v<Layout, YUV16Planar>) {
            for (int k = 0; k < 3; ++k) {
                store16(lp.dst[k] + 2 * x0, ch[k]);
            }
        } else {
            img_filter::transform::bgr_pack::sse41::store_bgra64_x8(lp.dst[0] + 8 * x0, ch[2],
                                                                    ch[1], ch[0]);
        }
    });
    if constexpr (std::is_same_v<Layout, YUV16Planar>) {
        for (int k = 0; k < 3; ++k) {
            repeat_border_columns(lp.dst[k], width, 2);
        }
    } else {
        repeat_border_columns(lp.dst[0], width, 8);
    }
}

using line_fn = void (*)(int width, const transform_line_params& lp,
                         const by_matrix_factors_avx& rec);

// Runs the line kernel over the lines of the slice, each with the record of its phase; planes
// is the number of destination planes the kernel writes. Destination line y receives source
// line y.
inline void transform_lines(const img::img_descriptor& dst, const img::img_descriptor& src,
                            const factor_records& records, line_fn line, int planes) {
    const int width = src.dim.cx;
    walk_lines(src, [&](int y, img::by_transform::by_pattern p, const transform_line_src& s) {
        transform_line_params lp{};
        for (int i = 0; i < 5; ++i) {
            lp.src[i] = s.lines[i];
        }
        for (int k = 0; k < planes; ++k) {
            lp.dst[k] = img::line_ptr(dst.planes[k], y);
        }
        line(width, lp, records.rec[static_cast<int>(p)]);
    });
}

// The image kernel of one source depth: the factor sets for the destination, their eight-lane
// records in the kernel's vector order, then the line kernel of the destination fourcc over
// every line of the slice. Any other destination is left untouched.
struct line_kernels {
    img::fourcc dst;
    line_fn line;
    int planes;
};

template <std::size_t N>
inline void run_image_kernel(const img::img_descriptor& dst, const img::img_descriptor& src,
                             const img_filter::transform::by_matrix::by_alg_options& opt,
                             float full_scale, const int (&order)[21],
                             const line_kernels (&kernels)[N]) {
    for (const auto& k : kernels) {
        if (k.dst == dst.type) {
            const mul_factors_for_by_arr factors = calc_by_mat_factors(opt, dst.type, full_scale);
            factor_records records;
            build_records(factors, order, records);
            transform_lines(dst, src, records, k.line, k.planes);
            return;
        }
    }
}

} // namespace
} // namespace img_filter::transform::by_matrix::impl::avx_common
