// Vector 2x2 smoothing. Compiled with -msse4.1; helpers have internal linkage.

#include "img_filter/smooth/smooth_2x2.h"

#include <tmmintrin.h>

namespace img_filter::smooth_2x2 {

namespace {
namespace sse41 {

// Start of line y of a plane (kept local: inline helpers shared with portable code would be
// compiled with this file's instruction set too).
inline uint8_t* row_of(const img::img_plane& plane, int y) {
    return plane.data + static_cast<ptrdiff_t>(y) * plane.pitch;
}
inline __m128i load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Outputs for columns x .. x + 15 from columns x .. x + 16 of both lines.
inline __m128i block16(const uint8_t* l0, const uint8_t* l1, int x) {
    const __m128i v0 = _mm_avg_epu8(load(l0 + x), load(l1 + x));
    const __m128i v1 = _mm_avg_epu8(load(l0 + x + 1), load(l1 + x + 1));
    return _mm_avg_epu8(v0, v1);
}

} // namespace sse41
} // namespace

void apply_y8_ssse3(img::img_descriptor img) {
    const int w = img.dim.cx;
    const int h = img.dim.cy;
    if (w < 32) {
        apply_y8_c(img);
        return;
    }
    // n blocks of 16 columns followed by one block of 8 (only the block of 8 at width 32).
    const int n = w == 32 ? 0 : (w - 33) / 16 + 1;
    const int vector_end = 16 * n + 8;
    for (int y = 0; y + 1 < h; ++y) {
        uint8_t* l0 = sse41::row_of(img.planes[0], y);
        const uint8_t* l1 = sse41::row_of(img.planes[0], y + 1);
        for (int b = 0; b < n; ++b) {
            // Block b reads up to column 16b + 16, which the next block has not written yet.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(l0 + 16 * b),
                             sse41::block16(l0, l1, 16 * b));
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(l0 + 16 * n), sse41::block16(l0, l1, 16 * n));
        for (int x = vector_end; x + 1 < w; ++x) {
            l0[x] = static_cast<uint8_t>((l0[x] + l0[x + 1] + l1[x] + l1[x + 1] + 2) >> 2);
        }
    }
}

} // namespace img_filter::smooth_2x2
