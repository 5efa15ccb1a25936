// SSE4.1 conversion of 32-bit HSV images to BGRA, eight pixels a step.

#include "img_filter/hsv/transform_hsv.h"

#include "img_filter/fmt_common/fcc_code.h"

#include <cstring>
#include <smmintrin.h>

namespace img_filter::transform::sse41 {

namespace {

// Same bit spreading as the scalar rule, done per 16-bit lane; the lanes hold zero-extended bytes,
// so nothing reaches bit 15.
inline __m128i expand15(__m128i x) noexcept {
    return _mm_or_si128(_mm_slli_epi16(x, 7), _mm_srli_epi16(x, 1));
}

// Takes a where the mask is set, else b; the masks come from 16-bit compares, so whole lanes are
// chosen.
inline __m128i select(__m128i mask, __m128i a, __m128i b) noexcept {
    return _mm_blendv_epi8(b, a, mask);
}

// 8 pixels: 32 bytes of H, S, V, x in, 32 bytes of B, G, R, 255 out.
inline void hsv8(const uint8_t* src, uint8_t* dst) noexcept {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
    // channel(c) puts byte c of each pixel into the low byte of a 16-bit lane with a zero high
    // byte, pixels 0..3 from a into lanes 0..3 and pixels 4..7 from b into lanes 4..7; the fourth
    // byte of a pixel is never read.
    const auto channel = [&](int c) {
        const char o = static_cast<char>(c);
        const __m128i lo =
            _mm_setr_epi8(o, -1, o + 4, -1, o + 8, -1, o + 12, -1, -1, -1, -1, -1, -1, -1, -1, -1);
        const __m128i hi =
            _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, o, -1, o + 4, -1, o + 8, -1, o + 12, -1);
        return _mm_or_si128(_mm_shuffle_epi8(a, lo), _mm_shuffle_epi8(b, hi));
    };
    const __m128i h15 = expand15(channel(0));
    const __m128i s15 = expand15(channel(1));
    const __m128i v15 = expand15(channel(2));

    // sector = number of sector starts at or below h15 (0..6), F = (h15 - 5461 sector) * 6
    __m128i sector = _mm_setzero_si128();
    // Each compare yields -1 where h15 >= 5461 k, and subtracting -1 counts it; h15 stays below
    // 32768, so the signed compare is exact, and only H = 255 reaches 6, as in the scalar path.
    for (int k = 1; k <= 6; ++k) {
        sector = _mm_sub_epi16(
            sector, _mm_cmpgt_epi16(h15, _mm_set1_epi16(static_cast<short>(5461 * k - 1))));
    }
    // All factors fit in 16 bits: 5461 * 6 = 32766 and f peaks at 5460 * 6 = 32760; for sector 6,
    // f is 6, as the scalar rule gets.
    const __m128i f = _mm_mullo_epi16(
        _mm_sub_epi16(h15, _mm_mullo_epi16(sector, _mm_set1_epi16(5461))), _mm_set1_epi16(6));

    const __m128i max15 = _mm_set1_epi16(32767);
    // For these non-negative 15-bit inputs mulhrs gives a rounded (a * b) >> 15, and the further
    // shift by 7 brings the result to 0..255.
    const __m128i p = _mm_srli_epi16(_mm_mulhrs_epi16(v15, _mm_sub_epi16(max15, s15)), 7);
    const __m128i q =
        _mm_srli_epi16(_mm_mulhrs_epi16(v15, _mm_sub_epi16(max15, _mm_mulhrs_epi16(s15, f))), 7);
    const __m128i t = _mm_srli_epi16(
        _mm_mulhrs_epi16(v15, _mm_sub_epi16(max15, _mm_mulhrs_epi16(s15, _mm_sub_epi16(max15, f)))),
        7);
    // Shifting the spread value back by 7 recovers the original V byte exactly.
    const __m128i v = _mm_srli_epi16(v15, 7);

    const auto is = [&](int k) {
        return _mm_cmpeq_epi16(sector, _mm_set1_epi16(static_cast<short>(k)));
    };
    // Sector 6 (H = 255) is handled as sector 0, matching the scalar reset.
    const __m128i s0 = _mm_or_si128(is(0), is(6));
    const __m128i s1 = is(1), s2 = is(2), s3 = is(3), s4 = is(4);
    // sector 5 is what is left
    __m128i r = select(s0, v, select(s1, q, select(s2, p, select(s3, p, select(s4, t, v)))));
    __m128i g = select(s0, t, select(s1, v, select(s2, v, select(s3, q, select(s4, p, p)))));
    __m128i bl = select(s0, p, select(s1, p, select(s2, t, select(s3, v, select(s4, v, q)))));

    // Values are at most 255, so the saturating packs never clip; interleaving B with G and R with
    // 255, then the 16-bit unpacks, give B, G, R, 255 for pixels 0..3 and then 4..7.
    const __m128i b8 = _mm_packus_epi16(bl, _mm_setzero_si128());
    const __m128i g8 = _mm_packus_epi16(g, _mm_setzero_si128());
    const __m128i r8 = _mm_packus_epi16(r, _mm_setzero_si128());
    const __m128i bg = _mm_unpacklo_epi8(b8, g8);
    const __m128i ra = _mm_unpacklo_epi8(r8, _mm_set1_epi8(-1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi16(bg, ra));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), _mm_unpackhi_epi16(bg, ra));
}

void hsv32_to_rgb32_sse41(img::img_descriptor dst, img::img_descriptor src) {
    for (int y = 0; y < dst.dim.cy; ++y) {
        hsv32_to_rgb32_sse(fmt::line_ptr<const uint8_t>(src, y), fmt::line_ptr(dst, y), dst.dim.cx);
    }
}

} // namespace

void hsv32_to_rgb32_sse(const uint8_t* src, uint8_t* dst, int count) noexcept {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        hsv8(src + 4 * i, dst + 4 * i);
    }
    if (i < count) {
        // the last pixels go through a staging buffer, so nothing past the line is touched
        alignas(16) uint8_t in[32] = {};
        alignas(16) uint8_t out[32];
        // For count = 13 one block runs, i ends at 8 and 5 pixels (20 bytes) are staged; the
        // zeroed input makes the unused lanes compute on zeros, and their output is never copied
        // back. A count of zero or less writes nothing.
        const size_t bytes = static_cast<size_t>(count - i) * 4;
        std::memcpy(in, src + 4 * i, bytes);
        hsv8(in, out);
        std::memcpy(dst + 4 * i, out, bytes);
    }
}

} // namespace img_filter::transform::sse41

namespace img_filter::transform {

hsv_transform_func get_transform_hsv_to_rgb_sse41(const img::img_type& dst,
                                                  const img::img_type& src) {
    using fmt::fcc;
    if (!fmt::same_size(dst, src) || fmt::code(dst) != fcc("BGR4") ||
        fmt::code(src) != fcc("HSV4")) {
        return nullptr;
    }
    return &sse41::hsv32_to_rgb32_sse41;
}

} // namespace img_filter::transform
