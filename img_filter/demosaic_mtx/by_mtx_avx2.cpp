// AVX2 matrix demosaic (AVX2 kernel library only): 8-bit Bayer to "BGR3", "BGR4" and "YU8p" in
// blocks of 16 columns, 16-bit Bayer to "RGB6" and "YUGp" in blocks of 8 columns, eight
// single-precision lanes at a time with fused multiply-add.
//
// The 8-bit kernels form the sums of vertical neighbours from rounded byte averages,
// 2 x ((a + b + 1) >> 1), so an odd pair counts one more than its exact sum; every other sum is
// exact. Results are rounded to nearest (ties to even) and saturated to the output range.

#include "img_filter/demosaic_mtx/by_matrix.h"
#include "img_filter/demosaic_mtx/by_matrix_avx_inl.h"

#include <immintrin.h>

namespace img_filter::transform::by_matrix {

namespace avx2 {
namespace {

using namespace impl;
using namespace impl::avx_common;

// 8 int32 results as 8 int16 (signed saturation), in pixel order.
inline __m128i pack_to_16(__m256i q) {
    return _mm_packs_epi32(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
}

// 8-bit outputs of one half block: (fma(s4, w4, s1 w1) + fma(s3, w3, fma(s0, w0, o))) +
// fma(s5, w5, s2 w2); the record holds output k's weights in vectors 7k .. 7k + 5 and its
// constant in vector 7k + 6.
inline __m256 output8(const by_matrix_factors_avx& r, int k, const __m256 (&s)[6]) {
    const __m256* w = r.v + 7 * k;
    const __m256 a = _mm256_fmadd_ps(s[4], w[4], _mm256_mul_ps(s[1], w[1]));
    const __m256 b = _mm256_fmadd_ps(s[3], w[3], _mm256_fmadd_ps(s[0], w[0], w[6]));
    const __m256 c = _mm256_fmadd_ps(s[5], w[5], _mm256_mul_ps(s[2], w[2]));
    return _mm256_add_ps(_mm256_add_ps(a, b), c);
}

// Columns x0 .. x0 + 15 (x0 even) from columns x0 - 2 .. x0 + 17 of line y and x0 - 1 .. x0 + 16
// of lines y - 1 and y + 1: every load lies inside the line when x0 + 17 < width.
inline void compute_block8(const uint8_t* const rows[5], int x0, const by_matrix_factors_avx& rec,
                           __m128i (&ch)[3]) {
    const uint8_t* a2 = rows[0] + x0;
    const uint8_t* a1 = rows[1] + x0;
    const uint8_t* c = rows[2] + x0;
    const uint8_t* b1 = rows[3] + x0;
    const uint8_t* b2 = rows[4] + x0;
    auto u16 = [](__m128i v) { return _mm256_cvtepu8_epi16(v); };

    // The six sums of 16 columns in 16-bit lanes.
    __m256i g16[6];
    g16[0] = u16(load16(c));
    g16[1] = _mm256_add_epi16(u16(load16(c - 1)), u16(load16(c + 1)));
    g16[2] = _mm256_add_epi16(u16(load16(c - 2)), u16(load16(c + 2)));
    g16[3] = _mm256_slli_epi16(u16(_mm_avg_epu8(load16(a1), load16(b1))), 1);
    g16[4] = _mm256_slli_epi16(_mm256_add_epi16(u16(_mm_avg_epu8(load16(a1 - 1), load16(b1 - 1))),
                                                u16(_mm_avg_epu8(load16(a1 + 1), load16(b1 + 1)))),
                               1);
    g16[5] = _mm256_slli_epi16(u16(_mm_avg_epu8(load16(a2), load16(b2))), 1);

    const __m256 max_value = _mm256_set1_ps(255.f);
    __m128i half[3][2];
    for (int hh = 0; hh < 2; ++hh) {
        __m256 s[6];
        for (int i = 0; i < 6; ++i) {
            const __m128i g =
                hh == 0 ? _mm256_castsi256_si128(g16[i]) : _mm256_extracti128_si256(g16[i], 1);
            s[i] = _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(g));
        }
        for (int k = 0; k < 3; ++k) {
            half[k][hh] = pack_to_16(round_limited(output8(rec, k, s), max_value));
        }
    }
    for (int k = 0; k < 3; ++k) {
        ch[k] = _mm_packus_epi16(half[k][0], half[k][1]);
    }
}

// Line kernels of the 8-bit image kernel; width >= 20.
template <class Layout>
void transform_line(int width, const transform_line_params& lp, const by_matrix_factors_avx& rec) {
    line8<Layout>(width, lp, [&](int x0, __m128i(&ch)[3]) { compute_block8(lp.src, x0, rec, ch); });
}

// 16-bit outputs of 8 columns: (fma(s3, w3, s0 w0) + fma(s4, w4, s1 w1)) + fma(s5, w5,
// fma(s2, w2, o)); the record holds output k's weights in vectors 6k .. 6k + 5 and its constant
// in vector 18 + k.
inline __m256 output16(const by_matrix_factors_avx& r, int k, const __m256 (&s)[6]) {
    const __m256* w = r.v + 6 * k;
    const __m256 a = _mm256_fmadd_ps(s[3], w[3], _mm256_mul_ps(s[0], w[0]));
    const __m256 b = _mm256_fmadd_ps(s[4], w[4], _mm256_mul_ps(s[1], w[1]));
    const __m256 c = _mm256_fmadd_ps(s[5], w[5], _mm256_fmadd_ps(s[2], w[2], r.v[18 + k]));
    return _mm256_add_ps(_mm256_add_ps(a, b), c);
}

// Columns x0 .. x0 + 7 (x0 even) from columns x0 - 2 .. x0 + 9: inside the line when
// x0 + 9 < width. Channels 0, 1, 2 as 8 samples each.
inline void compute_block16(const uint16_t* const rows[5], int x0, const by_matrix_factors_avx& rec,
                            __m128i (&ch)[3]) {
    const uint16_t* a2 = rows[0] + x0;
    const uint16_t* a1 = rows[1] + x0;
    const uint16_t* c = rows[2] + x0;
    const uint16_t* b1 = rows[3] + x0;
    const uint16_t* b2 = rows[4] + x0;
    auto u32 = [](const uint16_t* p) { return _mm256_cvtepu16_epi32(load16(p)); };
    const __m256i g32[6] = {
        u32(c),
        _mm256_add_epi32(u32(c - 1), u32(c + 1)),
        _mm256_add_epi32(u32(c - 2), u32(c + 2)),
        _mm256_add_epi32(u32(a1), u32(b1)),
        _mm256_add_epi32(_mm256_add_epi32(u32(a1 - 1), u32(a1 + 1)),
                         _mm256_add_epi32(u32(b1 - 1), u32(b1 + 1))),
        _mm256_add_epi32(u32(a2), u32(b2)),
    };
    __m256 s[6];
    for (int i = 0; i < 6; ++i) {
        s[i] = _mm256_cvtepi32_ps(g32[i]);
    }
    const __m256 max_value = _mm256_set1_ps(65535.f);
    for (int k = 0; k < 3; ++k) {
        const __m256i q = round_limited(output16(rec, k, s), max_value);
        ch[k] = _mm_packus_epi32(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
    }
}

// Line kernels of the 16-bit image kernel; width >= 12.
template <class Layout>
void transform_line_avx2(int width, const transform_line_params& lp,
                         const by_matrix_factors_avx& rec) {
    const uint16_t* rows[5];
    for (int i = 0; i < 5; ++i) {
        rows[i] = reinterpret_cast<const uint16_t*>(lp.src[i]);
    }
    line16<Layout>(width, lp, [&](int x0, __m128i(&ch)[3]) { compute_block16(rows, x0, rec, ch); });
}

} // namespace
} // namespace avx2

namespace functions {

void transform_by8_to_dst_by_mtx_avx2_v0(const img::img_descriptor& dst,
                                         const img::img_descriptor& src,
                                         const by_alg_options& opt) {
    using namespace impl;
    using namespace impl::avx_common;
    static constexpr line_kernels kernels[] = {
        {img::fourcc::BGR3, &avx2::transform_line<img::pixel_type::B8G8R8>, 1},
        {img::fourcc::BGR4, &avx2::transform_line<img::pixel_type::BGRA32>, 1},
        {img::fourcc::YU8p, &avx2::transform_line<YUV8Planar>, 3},
    };
    run_image_kernel(dst, src, opt, 255.f, k_order_by8, kernels);
}

void transform_by16_to_dst_by_mtx_avx2_v0(const img::img_descriptor& dst,
                                          const img::img_descriptor& src,
                                          const by_alg_options& opt) {
    using namespace impl;
    using namespace impl::avx_common;
    static constexpr line_kernels kernels[] = {
        {img::fourcc::RGB6, &avx2::transform_line_avx2<img::pixel_type::BGRA64_LE>, 1},
        {img::fourcc::YUGp, &avx2::transform_line_avx2<YUV16Planar>, 3},
    };
    run_image_kernel(dst, src, opt, 65535.f, k_order_by16, kernels);
}

} // namespace functions

transform_function get_transform_bayer_to_dst_avx2(img::img_type dst, img::img_type src) {
    switch (impl::avx_common::choose_kernel(dst, src)) {
    case impl::avx_common::kernel_depth::by8:
        return &functions::transform_by8_to_dst_by_mtx_avx2_v0;
    case impl::avx_common::kernel_depth::by16:
        return &functions::transform_by16_to_dst_by_mtx_avx2_v0;
    default:
        return nullptr;
    }
}

} // namespace img_filter::transform::by_matrix
