#pragma once

// Helpers of the SSE4.1 matrix kernels. Include only from files compiled with -msse4.1;
// everything here has internal linkage, so no copy is shared with differently compiled code.

#include "img_filter/demosaic_mtx/by_transform_matrix_internal.h"

#include <cstring>
#include <smmintrin.h>

namespace by_matrix_impl::sse41 {
namespace {

// Vector j holds entry j of phase p, of the odd-column phase q, of p and of q: lane n applies
// to column x0 + n of a group of four columns starting at an even column x0.
struct alignas(16) by_matrix_factors_sse4 {
    __m128 v[21];
};

struct factor_records {
    by_matrix_factors_sse4 rec[4];
};

inline void build_records(const mul_factors_for_by_arr& f, factor_records& out) {
    for (int p = 0; p < 4; ++p) {
        const int q = p ^ 1;
        for (int j = 0; j < 21; ++j) {
            out.rec[p].v[j] =
                _mm_setr_ps(f.factors[p][j], f.factors[q][j], f.factors[p][j], f.factors[q][j]);
        }
    }
}

// The six group sums of four columns as floats.
struct group_vec {
    __m128 g[6];
};

// Channel k of the 8-bit kernels: ((((((w0 g0 + w5 g5) + c) + w2 g2) + w3 g3) + w4 g4) + w1 g1).
inline __m128 channel8(const by_matrix_factors_sse4& r, int k, const group_vec& s) {
    const __m128* w = r.v + 6 * k;
    __m128 v = _mm_add_ps(_mm_mul_ps(w[0], s.g[0]), _mm_mul_ps(w[5], s.g[5]));
    v = _mm_add_ps(v, r.v[18 + k]);
    v = _mm_add_ps(v, _mm_mul_ps(w[2], s.g[2]));
    v = _mm_add_ps(v, _mm_mul_ps(w[3], s.g[3]));
    v = _mm_add_ps(v, _mm_mul_ps(w[4], s.g[4]));
    v = _mm_add_ps(v, _mm_mul_ps(w[1], s.g[1]));
    return v;
}

// Channel k of the 16-bit kernels: ((((((w0 g0 + c) + w2 g2) + w3 g3) + w5 g5) + w1 g1) + w4 g4).
inline __m128 channel16(const by_matrix_factors_sse4& r, int k, const group_vec& s) {
    const __m128* w = r.v + 6 * k;
    __m128 v = _mm_add_ps(_mm_mul_ps(w[0], s.g[0]), r.v[18 + k]);
    v = _mm_add_ps(v, _mm_mul_ps(w[2], s.g[2]));
    v = _mm_add_ps(v, _mm_mul_ps(w[3], s.g[3]));
    v = _mm_add_ps(v, _mm_mul_ps(w[5], s.g[5]));
    v = _mm_add_ps(v, _mm_mul_ps(w[1], s.g[1]));
    v = _mm_add_ps(v, _mm_mul_ps(w[4], s.g[4]));
    return v;
}

// Round to nearest (the processor's mode, ties to even) after limiting to max_value. A NaN
// or a sum below the int range converts to INT_MIN and the later saturating pack makes it 0.
inline __m128i round_limited(__m128 v, __m128 max_value) {
    return _mm_cvtps_epi32(_mm_min_ps(max_value, v));
}

// Start of line y of a plane, in pointer width.
inline uint8_t* plane_line(const img::img_plane& plane, int y) {
    return plane.data + std::ptrdiff_t(y) * plane.pitch;
}

inline __m128i load16(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void store16(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Columns 0 and 1 repeat column 2, columns width-2 and width-1 repeat column width-3; a
// pixel is bpp bytes.
inline void repeat_border_columns(uint8_t* line, int width, int bpp) {
    std::memcpy(line + 0 * bpp, line + 2 * bpp, bpp);
    std::memcpy(line + 1 * bpp, line + 2 * bpp, bpp);
    std::memcpy(line + (width - 2) * bpp, line + (width - 3) * bpp, bpp);
    std::memcpy(line + (width - 1) * bpp, line + (width - 3) * bpp, bpp);
}

using line_fn = void (*)(int width, const transform_line_params& lp,
                         const by_matrix_factors_sse4& rec);

// Runs the chosen line kernel over the lines of the slice, each with the record of its phase;
// planes is the number of destination planes the kernel writes.
inline void transform_lines(const img::img_descriptor& dst, const img::img_descriptor& src,
                            const factor_records& records, line_fn line, int planes) {
    const int width = src.dim.cx;
    walk_lines(src, [&](int y, img::by_transform::by_pattern p, const transform_line_src& s) {
        transform_line_params lp{};
        for (int i = 0; i < 5; ++i) {
            lp.src[i] = s.lines[i];
        }
        for (int k = 0; k < planes; ++k) {
            lp.dst[k] = plane_line(dst.planes[k], y);
        }
        line(width, lp, records.rec[static_cast<int>(p)]);
    });
}

} // namespace
} // namespace by_matrix_impl::sse41
