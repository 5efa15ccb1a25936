#pragma once

// Interleaving of pixels held as B, G and R vectors into "BGR3", "BGR4" and "RGB6" memory.
// Include only from files compiled with -msse4.1; everything here has internal linkage.

#include <smmintrin.h>

#include <cstdint>

namespace img_filter::transform::bgr_pack::sse41 {
namespace {

// Byte shuffles for 48 bytes B, G, R, B, G, R, ...: [output vector][channel B, G, R][byte].
struct bgr3_tables {
    alignas(16) uint8_t t[3][3][16];
};

constexpr bgr3_tables make_bgr3_tables() {
    bgr3_tables tb{};
    for (int j = 0; j < 3; ++j) {
        for (int ch = 0; ch < 3; ++ch) {
            for (int p = 0; p < 16; ++p) {
                const int k = 16 * j + p;
                tb.t[j][ch][p] = (k % 3 == ch) ? uint8_t(k / 3) : uint8_t(0x80);
            }
        }
    }
    return tb;
}

alignas(16) constexpr bgr3_tables k_bgr3 = make_bgr3_tables();

inline __m128i bgr3_table(int j, int ch) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(k_bgr3.t[j][ch]));
}

// 16 pixels as 48 bytes, three unaligned 16-byte stores.
inline void store_bgr3_x16(uint8_t* dst, __m128i b, __m128i g, __m128i r) {
    for (int j = 0; j < 3; ++j) {
        const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, bgr3_table(j, 0)),
                                                    _mm_shuffle_epi8(g, bgr3_table(j, 1))),
                                       _mm_shuffle_epi8(r, bgr3_table(j, 2)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst) + j, v);
    }
}

// 16 pixels as 64 bytes B, G, R, 255; streaming stores need a 16-byte aligned dst.
template <bool Stream>
inline void store_bgra_x16(uint8_t* dst, __m128i b, __m128i g, __m128i r) {
    const __m128i alpha = _mm_set1_epi8(static_cast<char>(0xFF));
    const __m128i bg_lo = _mm_unpacklo_epi8(b, g), bg_hi = _mm_unpackhi_epi8(b, g);
    const __m128i ra_lo = _mm_unpacklo_epi8(r, alpha), ra_hi = _mm_unpackhi_epi8(r, alpha);
    const __m128i out[4] = {_mm_unpacklo_epi16(bg_lo, ra_lo), _mm_unpackhi_epi16(bg_lo, ra_lo),
                            _mm_unpacklo_epi16(bg_hi, ra_hi), _mm_unpackhi_epi16(bg_hi, ra_hi)};
    for (int j = 0; j < 4; ++j) {
        if constexpr (Stream) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst) + j, out[j]);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst) + j, out[j]);
        }
    }
}

// 8 pixels of 16-bit samples as 64 bytes B, G, R, 65535 ("RGB6"), four unaligned 16-byte stores.
inline void store_bgra64_x8(uint8_t* dst, __m128i b, __m128i g, __m128i r) {
    const __m128i alpha = _mm_set1_epi16(-1);
    const __m128i bg_lo = _mm_unpacklo_epi16(b, g), bg_hi = _mm_unpackhi_epi16(b, g);
    const __m128i ra_lo = _mm_unpacklo_epi16(r, alpha), ra_hi = _mm_unpackhi_epi16(r, alpha);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi32(bg_lo, ra_lo));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), _mm_unpackhi_epi32(bg_lo, ra_lo));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 32), _mm_unpacklo_epi32(bg_hi, ra_hi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 48), _mm_unpackhi_epi32(bg_hi, ra_hi));
}

} // namespace
} // namespace img_filter::transform::bgr_pack::sse41
