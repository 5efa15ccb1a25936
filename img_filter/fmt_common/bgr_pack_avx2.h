#pragma once

// Interleaving of 32 pixels held as B, G and R byte vectors into "BGR3" and "BGR4" memory with
// 256-bit vectors. Include only from files compiled with -mavx2; everything here has internal
// linkage.

#include "img_filter/fmt_common/bgr_pack_sse41.h"

#include <immintrin.h>

#include <cstdint>

namespace img_filter::transform::bgr_pack::avx2 {
namespace {

// The byte shuffles of the 16-pixel "BGR3" interleave, in both lanes.
inline __m256i bgr3_table(int j, int ch) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(
        reinterpret_cast<const __m128i*>(img_filter::transform::bgr_pack::sse41::k_bgr3.t[j][ch])));
}

// 32 pixels as 96 bytes: each lane interleaves its 16 pixels into 48 bytes, the lanes are then
// put in memory order and written with three unaligned 32-byte stores.
inline void store_bgr3_x32(uint8_t* dst, __m256i b, __m256i g, __m256i r) {
    __m256i part[3];
    for (int j = 0; j < 3; ++j) {
        part[j] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(b, bgr3_table(j, 0)),
                                                  _mm256_shuffle_epi8(g, bgr3_table(j, 1))),
                                  _mm256_shuffle_epi8(r, bgr3_table(j, 2)));
    }
    auto* out = reinterpret_cast<__m256i*>(dst);
    _mm256_storeu_si256(out + 0, _mm256_permute2x128_si256(part[0], part[1], 0x20));
    _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(part[2], part[0], 0x30));
    _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(part[1], part[2], 0x31));
}

// 32 pixels as 128 bytes B, G, R, 255; the streaming stores need a 32-byte aligned dst.
template <bool Stream>
inline void store_bgra_x32(uint8_t* dst, __m256i b, __m256i g, __m256i r) {
    const __m256i alpha = _mm256_set1_epi8(static_cast<char>(0xFF));
    const __m256i bg_lo = _mm256_unpacklo_epi8(b, g), bg_hi = _mm256_unpackhi_epi8(b, g);
    const __m256i ra_lo = _mm256_unpacklo_epi8(r, alpha), ra_hi = _mm256_unpackhi_epi8(r, alpha);
    // Pixels {0-3 | 16-19}, {4-7 | 20-23}, {8-11 | 24-27}, {12-15 | 28-31}.
    const __m256i q0 = _mm256_unpacklo_epi16(bg_lo, ra_lo),
                  q1 = _mm256_unpackhi_epi16(bg_lo, ra_lo);
    const __m256i q2 = _mm256_unpacklo_epi16(bg_hi, ra_hi),
                  q3 = _mm256_unpackhi_epi16(bg_hi, ra_hi);
    auto* d = reinterpret_cast<__m256i*>(dst);
    if constexpr (Stream) {
        _mm256_stream_si256(d + 0, _mm256_permute2x128_si256(q0, q1, 0x20));
        _mm256_stream_si256(d + 1, _mm256_permute2x128_si256(q2, q3, 0x20));
        _mm256_stream_si256(d + 2, _mm256_permute2x128_si256(q0, q1, 0x31));
        _mm256_stream_si256(d + 3, _mm256_permute2x128_si256(q2, q3, 0x31));
    } else {
        _mm256_storeu_si256(d + 0, _mm256_permute2x128_si256(q0, q1, 0x20));
        _mm256_storeu_si256(d + 1, _mm256_permute2x128_si256(q2, q3, 0x20));
        _mm256_storeu_si256(d + 2, _mm256_permute2x128_si256(q0, q1, 0x31));
        _mm256_storeu_si256(d + 3, _mm256_permute2x128_si256(q2, q3, 0x31));
    }
}

} // namespace
} // namespace img_filter::transform::bgr_pack::avx2
