// SSE4.1 kernels between 8-bit and 16-bit samples of the same mono or Bayer format, 16 samples a
// step, with aligned and unaligned line variants.

#include "img_filter/depth/transform_fcc8_fcc16.h"

#include "img_filter/fmt_common/fcc_code.h"

#include <smmintrin.h>

namespace img_filter::transform::sse41 {
namespace {

// Both the base and the pitch must be multiples of 16 for every dst line to start aligned. A pitch
// of 1928 (1928 & 15 = 8) forces the unaligned variant even on an aligned base. Only dst is
// tested, because source loads are always unaligned.
inline bool aligned16(const void* p, int pitch) noexcept {
    return (reinterpret_cast<uintptr_t>(p) & 15) == 0 && (pitch & 15) == 0;
}

// 16 samples a step from the start of the line, the rest one at a time.
template <bool Aligned>
void fcc8_to_fcc16_lines(const img::img_descriptor& dst, const img::img_descriptor& src) noexcept {
    const int width = dst.dim.cx;
    for (int y = 0; y < dst.dim.cy; ++y) {
        const uint8_t* s = fmt::line_ptr<const uint8_t>(src, y);
        uint16_t* d = fmt::line_ptr<uint16_t>(dst, y);
        int x = 0;
        // Each step converts 16 samples. For width 20, one step covers samples 0..15 and the
        // scalar loop does 16..19.
        for (; x + 16 <= width; x += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
            // A zero low byte and the sample as the high byte of each 16-bit lane give v << 8, as
            // in the portable kernel. lo holds samples 0..7 and hi holds 8..15.
            const __m128i lo = _mm_unpacklo_epi8(_mm_setzero_si128(), v);
            const __m128i hi = _mm_unpackhi_epi8(_mm_setzero_si128(), v);
            if constexpr (Aligned) {
                // x is a multiple of 16, so d + x sits 32·k bytes into an aligned line and d + x +
                // 8 is 16 bytes further on. Both stores therefore meet the alignment that
                // _mm_store_si128 requires.
                _mm_store_si128(reinterpret_cast<__m128i*>(d + x), lo);
                _mm_store_si128(reinterpret_cast<__m128i*>(d + x + 8), hi);
            } else {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), lo);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x + 8), hi);
            }
        }
        for (; x < width; ++x) {
            d[x] = static_cast<uint16_t>(s[x] << 8);
        }
    }
}

template <bool Aligned>
void fcc16_to_fcc8_lines(const img::img_descriptor& dst, const img::img_descriptor& src) noexcept {
    const int width = dst.dim.cx;
    for (int y = 0; y < dst.dim.cy; ++y) {
        const uint16_t* s = fmt::line_ptr<const uint16_t>(src, y);
        uint8_t* d = fmt::line_ptr<uint8_t>(dst, y);
        int x = 0;
        // Each step reads 32 source bytes through two unaligned loads of 8 samples each.
        for (; x + 16 <= width; x += 16) {
            const __m128i a =
                _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x)), 8);
            const __m128i b =
                _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x + 8)), 8);
            // After the shift every lane is at most 255, so the unsigned saturating pack only
            // narrows and never clamps. Samples from a come first, then those from b.
            const __m128i r = _mm_packus_epi16(a, b);
            if constexpr (Aligned) {
                _mm_store_si128(reinterpret_cast<__m128i*>(d + x), r);
            } else {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), r);
            }
        }
        for (; x < width; ++x) {
            d[x] = static_cast<uint8_t>(s[x] >> 8);
        }
    }
}

} // namespace

// Alignment is decided once per image, from dst alone.
void transform_fcc8_to_fcc16_sse4_1_v0(img::img_descriptor dst, img::img_descriptor src) {
    if (aligned16(dst.planes[0].data, dst.planes[0].pitch)) {
        fcc8_to_fcc16_lines<true>(dst, src);
    } else {
        fcc8_to_fcc16_lines<false>(dst, src);
    }
}

void transform_fcc16_to_fcc8_sse4_1_v0(img::img_descriptor dst, img::img_descriptor src) {
    if (aligned16(dst.planes[0].data, dst.planes[0].pitch)) {
        fcc16_to_fcc8_lines<true>(dst, src);
    } else {
        fcc16_to_fcc8_lines<false>(dst, src);
    }
}

} // namespace img_filter::transform::sse41

namespace img_filter::transform {

// Uses the same size and partner tests as the portable getter, so for any pair it returns null
// exactly when that getter does.
depth_transform_func get_transform_fcc8_to_fcc16_sse41(const img::img_type& dst,
                                                       const img::img_type& src) {
    if (!fmt::same_size(dst, src)) {
        return nullptr;
    }
    const uint32_t partner = fcc16_partner_of_fcc8(fmt::code(src));
    return partner != 0 && partner == fmt::code(dst) ? &sse41::transform_fcc8_to_fcc16_sse4_1_v0
                                                     : nullptr;
}

depth_transform_func get_transform_fcc16_to_fcc8_sse41(const img::img_type& dst,
                                                       const img::img_type& src) {
    if (!fmt::same_size(dst, src)) {
        return nullptr;
    }
    const uint32_t partner = fcc8_partner_of_fcc16(fmt::code(src));
    return partner != 0 && partner == fmt::code(dst) ? &sse41::transform_fcc16_to_fcc8_sse4_1_v0
                                                     : nullptr;
}

} // namespace img_filter::transform
