// AVX2 float-to-8-bit conversion (AVX2 kernel library only): float Bayer, mono and raw images
// times 255 * 10^(gain / 20), rounded to nearest (ties to even), clamped to 0 .. 255; 32 samples
// a step.

#include "img_filter/pwl/transform_pwl.h"

#include <immintrin.h>

namespace img_filter::transform::pwl {
bool fccfloat_to_fcc8_pair(const img::img_type& dst, const img::img_type& src) noexcept;
}

namespace img_filter::transform::pwl::avx2 {
namespace {

// Eight samples times m, at least 0 (a non-number too: max() then takes its second operand) and
// at most 255, rounded.
inline __m256i scaled8(const float* s, __m256 m) {
    const __m256 v = _mm256_mul_ps(_mm256_loadu_ps(s), m);
    return _mm256_cvtps_epi32(
        _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255.f)));
}

// 32 samples as 32 bytes in order.
inline __m256i block32(const float* s, __m256 m) {
    const __m256i a = _mm256_packus_epi32(scaled8(s, m), scaled8(s + 8, m)); // 0-3 8-11 | 4-7 12-15
    const __m256i b =
        _mm256_packus_epi32(scaled8(s + 16, m), scaled8(s + 24, m)); // 16-19 24-27 | 20-23 28-31
    const __m256i bytes = _mm256_packus_epi16(a, b); // 0-3 8-11 16-19 24-27 | 4-7 12-15 20-23 28-31
    return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// Blocks of 32 samples from column 0 while the block starts before width - 32, then one block at
// width - 32 (the getter asks for a width of at least 32).
void transform_fcc32f_to_fcc8_avx2_v0(img::img_descriptor dst, img::img_descriptor src,
                                      const img::pwl_transform_params& params) {
    const __m256 m = _mm256_set1_ps(fccfloat_to_fcc8_scale(params.gain_db));
    const int width = src.dim.cx;
    for (int y = 0; y < src.dim.cy; ++y) {
        const float* s = img::line_ptr_as<const float>(src.planes[0], y);
        uint8_t* d = img::line_ptr(dst.planes[0], y);
        for (int x = 0; x < width - 32; x += 32) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), block32(s + x, m));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + width - 32), block32(s + width - 32, m));
    }
}

} // namespace
} // namespace img_filter::transform::pwl::avx2

namespace img_filter::transform::pwl {

fccfloat_to_fcc8_func get_transform_fccfloat_to_fcc8_avx2_v0(img::img_type dst, img::img_type src) {
    if (dst.dim.cx < 32 || !fccfloat_to_fcc8_pair(dst, src)) {
        return nullptr;
    }
    return &avx2::transform_fcc32f_to_fcc8_avx2_v0;
}

} // namespace img_filter::transform::pwl
