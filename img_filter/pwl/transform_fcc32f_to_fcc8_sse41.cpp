// SSE4.1 kernel from float Bayer images to 8 bits with a gain in dB, 16 samples a step.

#include "img_filter/pwl/transform_pwl.h"

#include "img_filter/fmt_common/fcc_code.h"

#include <smmintrin.h>

namespace img_filter::transform::pwl {
bool fccfloat_to_fcc8_pair(const img::img_type& dst, const img::img_type& src) noexcept;
}

namespace img_filter::transform::pwl::sse41 {
namespace {

// 16 samples: v * M, at least 0 (not-a-number too) and at most 255, rounded to nearest even.
inline __m128i float16_to_u8(const float* s, __m128 m) noexcept {
    const __m128 lo = _mm_setzero_ps();
    const __m128 hi = _mm_set1_ps(255.f);
    __m128i w[4];
    for (int k = 0; k < 4; ++k) {
        const __m128 v = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(s + 4 * k), m), lo), hi);
        w[k] = _mm_cvtps_epi32(v);
    }
    return _mm_packus_epi16(_mm_packus_epi32(w[0], w[1]), _mm_packus_epi32(w[2], w[3]));
}

// 16 samples a step; a line whose width is not a multiple of 16 ends with one step over its
// last 16 samples (the getter asks for a width of at least 16).
void transform_fcc32f_to_fcc8_sse41_v0(img::img_descriptor dst, img::img_descriptor src,
                                       const img::pwl_transform_params& params) {
    const __m128 m = _mm_set1_ps(fccfloat_to_fcc8_scale(params.gain_db));
    const int width = dst.dim.cx;
    for (int y = 0; y < dst.dim.cy; ++y) {
        const float* s = fmt::line_ptr<const float>(src, y);
        uint8_t* d = fmt::line_ptr(dst, y);
        for (int x = 0; x < width; x += 16) {
            const int xs = x + 16 <= width ? x : width - 16;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + xs), float16_to_u8(s + xs, m));
        }
    }
}

} // namespace
} // namespace img_filter::transform::pwl::sse41

namespace img_filter::transform::pwl {

fccfloat_to_fcc8_func get_transform_fccfloat_to_fcc8_sse41_v0(img::img_type dst,
                                                              img::img_type src) {
    if (dst.dim.cx < 16 || !fccfloat_to_fcc8_pair(dst, src)) {
        return nullptr;
    }
    return &sse41::transform_fcc32f_to_fcc8_sse41_v0;
}

} // namespace img_filter::transform::pwl
