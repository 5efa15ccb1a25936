#pragma once

// Helpers of the SSE4.1 matrix kernels. Include only from files compiled with -msse4.1;
// everything here has internal linkage, so no copy is shared with differently compiled code.

#include "img_filter/demosaic_mtx/by_transform_matrix_internal.h"

#include <cstring>
#include <smmintrin.h>

namespace img_filter::transform::by_matrix::impl::sse41 {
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

// The samples a block of columns x0 .. reads, each a vector of consecutive samples starting at
// the column named: line y at x0 - 2 .. x0 + 2 (cm2 .. cp2), lines y - 1 (a1) and y + 1 (b1) at
// x0 - 1 .. x0 + 1, lines y - 2 (a2) and y + 2 (b2) at x0.
struct block_samples {
    __m128i cm2, cm1, c, cp1, cp2;
    __m128i a1m, a1, a1p;
    __m128i b1m, b1, b1p;
    __m128i a2, b2;
};

// rows: lines y - 2 .. y + 2; T is the sample type (uint8_t or uint16_t).
template <class T>
inline block_samples load_block_samples(const T* const rows[5], int x0) {
    const auto load = [](const T* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    const T* a2 = rows[0] + x0;
    const T* a1 = rows[1] + x0;
    const T* c = rows[2] + x0;
    const T* b1 = rows[3] + x0;
    const T* b2 = rows[4] + x0;
    return {load(c - 2),  load(c - 1),  load(c),  load(c + 1),  load(c + 2), load(a1 - 1), load(a1),
            load(a1 + 1), load(b1 - 1), load(b1), load(b1 + 1), load(a2),    load(b2)};
}

// The six group sums the matrix weighs (the centre; left and right; two left and two right;
// above and below; the four diagonals; two above and two below), of the block's samples each
// widened by widen, added with add (8-bit samples sum in 16 bits, 16-bit samples in 32).
template <class Widen, class Add>
inline void vector_group_sums(const block_samples& n, Widen widen, Add add, __m128i out[6]) {
    out[0] = widen(n.c);
    out[1] = add(widen(n.cm1), widen(n.cp1));
    out[2] = add(widen(n.cm2), widen(n.cp2));
    out[3] = add(widen(n.a1), widen(n.b1));
    out[4] = add(add(widen(n.a1m), widen(n.a1p)), add(widen(n.b1m), widen(n.b1p)));
    out[5] = add(widen(n.a2), widen(n.b2));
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
} // namespace img_filter::transform::by_matrix::impl::sse41
