// The AVX2 line expansion behind the demosaic benchmark's memory floor: each byte written as a
// 4-byte pixel (v, v, v, 255), with plain or cache-bypassing stores.

#include "bench/img_filter/expand_floor.h"

#include <immintrin.h>

namespace bench_floor::avx2 {

namespace {

// Each step turns 32 source bytes into 128 output bytes. Unpacking v with itself gives pairs (v,
// v), and unpacking v with alpha gives (v, 255); interleaving these as 16-bit units gives (v, v,
// v, 255). Unpacks work inside 128-bit lanes, so q0 holds pixels 0-3 and 16-19, and q1 holds 4-7
// and 20-23. The 0x20 permutes join the low lanes and 0x31 joins the high lanes, so out[0..3] hold
// pixels 0-7, 8-15, 16-23 and 24-31.
template <bool Stream>
void expand(uint8_t* dst, const uint8_t* src, int width) {
    const __m256i alpha = _mm256_set1_epi8(static_cast<char>(0xFF));
    // Width must be a multiple of 32, or the last step reads and writes past the line.
    for (int x = 0; x < width; x += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
        const __m256i vv_lo = _mm256_unpacklo_epi8(v, v), vv_hi = _mm256_unpackhi_epi8(v, v);
        const __m256i va_lo = _mm256_unpacklo_epi8(v, alpha),
                      va_hi = _mm256_unpackhi_epi8(v, alpha);
        const __m256i q0 = _mm256_unpacklo_epi16(vv_lo, va_lo),
                      q1 = _mm256_unpackhi_epi16(vv_lo, va_lo);
        const __m256i q2 = _mm256_unpacklo_epi16(vv_hi, va_hi),
                      q3 = _mm256_unpackhi_epi16(vv_hi, va_hi);
        const __m256i out[4] = {
            _mm256_permute2x128_si256(q0, q1, 0x20), _mm256_permute2x128_si256(q2, q3, 0x20),
            _mm256_permute2x128_si256(q0, q1, 0x31), _mm256_permute2x128_si256(q2, q3, 0x31)};
        // Output is 4 bytes per source byte, so pixel x starts at byte 4 * x. d + j steps 32 bytes
        // at a time.
        auto* d = reinterpret_cast<__m256i*>(dst + 4 * x);
        for (int j = 0; j < 4; ++j) {
            if constexpr (Stream) {
                // Stream stores need a 32-byte aligned address and stay unordered until
                // store_fence is called.
                _mm256_stream_si256(d + j, out[j]);
            } else {
                _mm256_storeu_si256(d + j, out[j]);
            }
        }
    }
}

} // namespace

// The branch selects the template instantiation once per line, keeping it out of the inner loop.
void expand_line(uint8_t* dst, const uint8_t* src, int width, bool stream) {
    if (stream) {
        expand<true>(dst, src, width);
    } else {
        expand<false>(dst, src, width);
    }
}

void store_fence() {
    // sfence orders all earlier non-temporal stores before any later store.
    _mm_sfence();
}

} // namespace bench_floor::avx2
