// SSE4.1 tone-mapping kernels for 16-bit and float Bayer images. Compiled with -msse4.1;
// helpers have internal linkage. The division is an approximate reciprocal refined by one
// Newton-Raphson step, so results may differ from the portable kernels in the last place.

#include "img_filter/tonemap/tonemapping.h"

#include <cstring>
#include <smmintrin.h>

namespace img_filter::tonemapping::detail {

namespace {
namespace sse41 {

// Start of line y of a plane (kept local: inline helpers shared with portable code would be
// compiled with this file's instruction set too).
inline uint8_t* row_of(const img::img_plane& plane, int y) {
    return plane.data + static_cast<ptrdiff_t>(y) * plane.pitch;
}
inline __m128 refined_rcp(__m128 x) {
    const __m128 r = _mm_rcp_ps(x);
    return _mm_sub_ps(_mm_add_ps(r, r), _mm_mul_ps(_mm_mul_ps(x, r), r));
}

// Sum v + n + q of 8 samples at x0 (x0 even, x0 + 8 < width), as two vectors of 32-bit lanes.
inline void sums16(const uint16_t* cur, const uint16_t* ref, int x0, bool green_first,
                   __m128i& v_lo, __m128i& v_hi, __m128i& s_lo, __m128i& s_hi) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + x0));
    const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + x0 + 1));
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ref + x0));
    // The reference line's non-green sample: columns x0+1, x0+1, x0+3, x0+3, ... on lines that
    // start with a non-green sample; x0, x0+2, x0+2, x0+4, ..., x0+8 on the others.
    __m128i q;
    if (green_first) {
        const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ref + x0 + 1));
        const __m128i pick = _mm_setr_epi8(2, 3, 2, 3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15);
        q = _mm_blend_epi16(_mm_shuffle_epi8(r1, pick), r, 0x01);
    } else {
        q = _mm_shuffle_epi8(r,
                             _mm_setr_epi8(2, 3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15));
    }
    const __m128i zero = _mm_setzero_si128();
    v_lo = _mm_unpacklo_epi16(v, zero);
    v_hi = _mm_unpackhi_epi16(v, zero);
    s_lo = _mm_add_epi32(_mm_add_epi32(v_lo, _mm_unpacklo_epi16(n, zero)),
                         _mm_unpacklo_epi16(q, zero));
    s_hi = _mm_add_epi32(_mm_add_epi32(v_hi, _mm_unpackhi_epi16(n, zero)),
                         _mm_unpackhi_epi16(q, zero));
}

// Four samples a step: each sample's value and the sum s = v + n + q of the neighbour rule,
// from the line copies in the scratch (so every sample is mapped once, from its value before
// the call). `arith(values, sums, out)` maps one step; only the lanes inside the line are
// stored. Acc is int32_t for 16-bit samples and float for float samples.
template <typename T, typename Acc, typename Arith, typename Body>
void run_bayer4(const img::img_descriptor& img, void* scratch, Arith arith, Body body) {
    const int w = img.dim.cx;
    const int h = img.dim.cy;
    T* saved = static_cast<T*>(scratch);
    T* cur = saved + w;
    std::memcpy(saved, row_of(img.planes[0], h - 2), sizeof(T) * static_cast<size_t>(w));
    const bool green_first_even = green_first_on_even_lines(img.type);
    for (int y = 0; y < h; ++y) {
        T* line = reinterpret_cast<T*>(row_of(img.planes[0], y));
        const T* ref = y + 1 < h ? reinterpret_cast<const T*>(row_of(img.planes[0], y + 1)) : saved;
        std::memcpy(cur, line, sizeof(T) * static_cast<size_t>(w));
        const bool green_first = (y % 2 == 0) == green_first_even;
        // Vector body: all neighbours of the step lie inside the line.
        const int x_tail = body(line, cur, ref, w, green_first);
        for (int x0 = x_tail; x0 < w; x0 += 4) {
            alignas(16) Acc v[4] = {};
            alignas(16) Acc s[4] = {};
            alignas(16) T out[4];
            const int n = w - x0 < 4 ? w - x0 : 4;
            for (int i = 0; i < n; ++i) {
                const int x = x0 + i;
                v[i] = static_cast<Acc>(cur[x]);
                if (x + 1 < w) {
                    s[i] = v[i] + static_cast<Acc>(cur[x + 1]) +
                           static_cast<Acc>(ref[green_first ? ((x + 1) & ~1) : (x | 1)]);
                } else {
                    s[i] = v[i] + static_cast<Acc>(cur[x - 1]) +
                           static_cast<Acc>(ref[green_first ? w - 2 : w - 1]);
                }
            }
            arith(v, s, out);
            std::memcpy(line + x0, out, sizeof(T) * static_cast<size_t>(n));
        }
    }
}

} // namespace sse41
} // namespace

void apply_pix16_sse4_1_v0(const img::img_descriptor& img, const tonemapping_factors& factors,
                           pow_lookup_table& table, void* scratch, uint64_t scratch_size) {
    if (img.dim.cx < 16 || img.dim.cy < 2 || !is_bayer16_format(img.type) || scratch == nullptr ||
        scratch_size < get_scratch_space_size(img)) {
        return;
    }
    const float* color16 = get_pow_precalc_color16(table, factors);
    const __m128 scale = _mm_set1_ps(factors.scale * 65535.0f);
    const __m128 offset = _mm_set1_ps(factors.offset * 65535.0f);
    // (scale * 65535) * v / (T' + v) + offset * 65535 for 4 samples, T' = color16[(s * 2730) >>
    // 13].
    const auto map4 = [&](__m128i v, __m128i s) {
        alignas(16) int32_t idx[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(idx),
                        _mm_srai_epi32(_mm_mullo_epi32(s, _mm_set1_epi32(2730)), 13));
        const __m128 t =
            _mm_setr_ps(color16[idx[0]], color16[idx[1]], color16[idx[2]], color16[idx[3]]);
        const __m128 vf = _mm_cvtepi32_ps(v);
        const __m128 r = sse41::refined_rcp(_mm_add_ps(t, vf));
        __m128 o = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(scale, vf), r), offset);
        o = _mm_min_ps(_mm_max_ps(o, _mm_setzero_ps()), _mm_set1_ps(65535.0f));
        return _mm_cvtps_epi32(o);
    };
    sse41::run_bayer4<uint16_t, int32_t>(
        img, scratch,
        [&](const int32_t* v, const int32_t* s, uint16_t* out) {
            const __m128i o = map4(_mm_load_si128(reinterpret_cast<const __m128i*>(v)),
                                   _mm_load_si128(reinterpret_cast<const __m128i*>(s)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi32(o, o));
        },
        [&](uint16_t* line, const uint16_t* cur, const uint16_t* ref, int w, bool green_first) {
            int x0 = 0;
            for (; x0 + 8 < w; x0 += 8) {
                __m128i v_lo, v_hi, s_lo, s_hi;
                sse41::sums16(cur, ref, x0, green_first, v_lo, v_hi, s_lo, s_hi);
                const __m128i out = _mm_packus_epi32(map4(v_lo, s_lo), map4(v_hi, s_hi));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x0), out);
            }
            return x0;
        });
}

void apply_byfloat_sse41_v0(const img::img_descriptor& img, const tonemapping_factors& factors,
                            pow_lookup_table& table, void* scratch, uint64_t scratch_size) {
    if (img.dim.cx < 16 || img.dim.cy < 2 || !is_bayer_float_format(img.type) ||
        scratch == nullptr || scratch_size < get_scratch_space_size(img)) {
        return;
    }
    update_pow_table(table, factors);
    const float* tab = table.table;
    const __m128 scale = _mm_set1_ps(factors.scale);
    const __m128 offset = _mm_set1_ps(factors.offset);
    // v / (table[round(s * 21845)] + v) * scale + offset, limited to [0, 1], for 4 samples.
    const auto map4 = [&](__m128 vf, __m128 s) {
        __m128i i = _mm_cvtps_epi32(_mm_mul_ps(s, _mm_set1_ps(21845.0f)));
        i = _mm_min_epi32(_mm_max_epi32(i, _mm_setzero_si128()), _mm_set1_epi32(65535));
        alignas(16) int32_t idx[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(idx), i);
        const __m128 t = _mm_setr_ps(tab[idx[0]], tab[idx[1]], tab[idx[2]], tab[idx[3]]);
        const __m128 r = sse41::refined_rcp(_mm_add_ps(t, vf));
        const __m128 o = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(vf, r), scale), offset);
        // max/min return their second operand for NaN: NaN becomes 0.
        return _mm_min_ps(_mm_max_ps(o, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    };
    sse41::run_bayer4<float, float>(
        img, scratch,
        [&](const float* v, const float* s, float* out) {
            _mm_store_ps(out, map4(_mm_load_ps(v), _mm_load_ps(s)));
        },
        [&](float* line, const float* cur, const float* ref, int w, bool green_first) {
            int x0 = 0;
            for (; x0 + 4 < w; x0 += 4) {
                const __m128 v = _mm_loadu_ps(cur + x0);
                const __m128 n = _mm_loadu_ps(cur + x0 + 1);
                const __m128 r = _mm_loadu_ps(ref + x0);
                __m128 q;
                if (green_first) { // columns x0, x0+2, x0+2, x0+4
                    const __m128 r1 = _mm_loadu_ps(ref + x0 + 1);
                    q = _mm_blend_ps(_mm_shuffle_ps(r1, r1, _MM_SHUFFLE(3, 1, 1, 1)), r, 0x1);
                } else { // columns x0+1, x0+1, x0+3, x0+3
                    q = _mm_shuffle_ps(r, r, _MM_SHUFFLE(3, 3, 1, 1));
                }
                _mm_storeu_ps(line + x0, map4(v, _mm_add_ps(_mm_add_ps(v, n), q)));
            }
            return x0;
        });
}

} // namespace img_filter::tonemapping::detail
