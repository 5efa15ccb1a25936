// SSE4.1 tone-mapping kernels for 16-bit and float Bayer images. Compiled with -msse4.1;
// helpers have internal linkage. The division is an approximate reciprocal refined by one
// Newton-Raphson step, so results may differ from the portable kernels in the last place.

#include "img_filter/tonemap/tonemapping.h"

#include <cstring>
#include <smmintrin.h>

namespace img_filter::tonemapping::detail {

namespace {
namespace sse41 {

inline __m128 refined_rcp(__m128 x)
{
    const __m128 r = _mm_rcp_ps(x);
    return _mm_sub_ps(_mm_add_ps(r, r), _mm_mul_ps(_mm_mul_ps(x, r), r));
}

// Four samples a step: each sample's value and the sum s = v + n + q of the neighbour rule,
// from the line copies in the scratch (so every sample is mapped once, from its value before
// the call). `arith(values, sums, out)` maps one step; only the lanes inside the line are
// stored. Acc is int32_t for 16-bit samples and float for float samples.
template<typename T, typename Acc, typename Arith>
void run_bayer4(const img::img_descriptor& img, void* scratch, Arith arith)
{
    const int w = img.dim.cx;
    const int h = img.dim.cy;
    T* saved = static_cast<T*>(scratch);
    T* cur = saved + w;
    std::memcpy(saved, img::line_ptr(img.planes[0], h - 2), sizeof(T) * static_cast<size_t>(w));
    const bool green_first_even = green_first_on_even_lines(img.type);
    for (int y = 0; y < h; ++y) {
        T* line = img::line_ptr_as<T>(img.planes[0], y);
        const T* ref = y + 1 < h ? img::line_ptr_as<const T>(img.planes[0], y + 1) : saved;
        std::memcpy(cur, line, sizeof(T) * static_cast<size_t>(w));
        const bool green_first = (y % 2 == 0) == green_first_even;
        for (int x0 = 0; x0 < w; x0 += 4) {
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
                    s[i] = v[i] + static_cast<Acc>(cur[x - 1]) + static_cast<Acc>(ref[green_first ? w - 2 : w - 1]);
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
                           pow_lookup_table& table, void* scratch, uint64_t scratch_size)
{
    if (img.dim.cx < 16 || img.dim.cy < 2 || !img::is_bayer16(img.type) || scratch == nullptr ||
        scratch_size < get_scratch_space_size(img)) {
        return;
    }
    const float* color16 = get_pow_precalc_color16(table, factors);
    const __m128 scale = _mm_set1_ps(factors.scale * 65535.0f);
    const __m128 offset = _mm_set1_ps(factors.offset * 65535.0f);
    sse41::run_bayer4<uint16_t, int32_t>(img, scratch, [&](const int32_t* v, const int32_t* s, uint16_t* out) {
        const __m128i vs = _mm_load_si128(reinterpret_cast<const __m128i*>(s));
        alignas(16) int32_t idx[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(idx), _mm_srai_epi32(_mm_mullo_epi32(vs, _mm_set1_epi32(2730)), 13));
        const __m128 t = _mm_setr_ps(color16[idx[0]], color16[idx[1]], color16[idx[2]], color16[idx[3]]);
        const __m128 vf = _mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(v)));
        const __m128 r = sse41::refined_rcp(_mm_add_ps(t, vf));
        __m128 o = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(scale, vf), r), offset);
        o = _mm_min_ps(_mm_max_ps(o, _mm_setzero_ps()), _mm_set1_ps(65535.0f));
        const __m128i oi = _mm_cvtps_epi32(o);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi32(oi, oi));
    });
}

void apply_byfloat_sse41_v0(const img::img_descriptor& img, const tonemapping_factors& factors,
                            pow_lookup_table& table, void* scratch, uint64_t scratch_size)
{
    if (img.dim.cx < 16 || img.dim.cy < 2 || !img::is_bayer_float(img.type) || scratch == nullptr ||
        scratch_size < get_scratch_space_size(img)) {
        return;
    }
    update_pow_table(table, factors);
    const float* tab = table.table;
    const __m128 scale = _mm_set1_ps(factors.scale);
    const __m128 offset = _mm_set1_ps(factors.offset);
    sse41::run_bayer4<float, float>(img, scratch, [&](const float* v, const float* s, float* out) {
        __m128i i = _mm_cvtps_epi32(_mm_mul_ps(_mm_load_ps(s), _mm_set1_ps(21845.0f)));
        i = _mm_min_epi32(_mm_max_epi32(i, _mm_setzero_si128()), _mm_set1_epi32(65535));
        alignas(16) int32_t idx[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(idx), i);
        const __m128 t = _mm_setr_ps(tab[idx[0]], tab[idx[1]], tab[idx[2]], tab[idx[3]]);
        const __m128 vf = _mm_load_ps(v);
        const __m128 r = sse41::refined_rcp(_mm_add_ps(t, vf));
        __m128 o = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(vf, r), scale), offset);
        // max/min return their second operand for NaN: NaN becomes 0.
        o = _mm_min_ps(_mm_max_ps(o, _mm_setzero_ps()), _mm_set1_ps(1.0f));
        _mm_store_ps(out, o);
    });
}

} // namespace img_filter::tonemapping::detail
