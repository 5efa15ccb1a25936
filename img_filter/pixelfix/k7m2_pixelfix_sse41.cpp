// SSE4.1 pixel fix: the statistics and gain table are the portable ones; the correction
// handles 4 columns (two cells of one block) a step and rounds to nearest. Products are limited
// to the sample maximum before they are converted: a product beyond 2^31 would convert to the
// integer indefinite value and saturate to 0, turning the brightest pixels black.

#include "img_filter/pixelfix/k7m2_pixelfix.h"

#include <smmintrin.h>

#include <cstring>

namespace img_filter::k7m2_pixelfix {

using namespace k7m2_pixelfix_internal;

namespace {
namespace sse41 {

// Start of line y of a plane (kept local: inline helpers shared with portable code would be
// compiled with this file's instruction set too).
inline uint8_t* row_of(const img::img_plane& plane, int y) {
    return plane.data + static_cast<ptrdiff_t>(y) * plane.pitch;
}
inline __m128 gains_for_line(const float* gain, int line_in_cell) {
    const float a = gain[2 * line_in_cell];
    const float b = gain[2 * line_in_cell + 1];
    return _mm_setr_ps(a, b, a, b);
}

void correct_y8(const img::img_descriptor& img, const pixelfix_state_int& state) {
    const int32_t* values = state.block_values();
    const __m128 max8 = _mm_set1_ps(255.f);
    for (int y0 = 0; y0 < img.dim.cy; y0 += 4) {
        const int32_t* row = values + (y0 / 8) * state.blocks_per_line;
        for (int i = 0; i < 4; ++i) {
            uint8_t* line = row_of(img.planes[0], y0 + i);
            for (int x0 = 0; x0 < img.dim.cx; x0 += 4) {
                const __m128 g = gains_for_line(state.gain_sets[row[x0 / 4]], i);
                int32_t raw;
                std::memcpy(&raw, line + x0, 4);
                const __m128 v =
                    _mm_mul_ps(_mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(raw))), g);
                const __m128i r = _mm_cvtps_epi32(_mm_min_ps(v, max8));
                const __m128i p = _mm_packus_epi16(_mm_packus_epi32(r, r), _mm_setzero_si128());
                raw = _mm_cvtsi128_si32(p);
                std::memcpy(line + x0, &raw, 4);
            }
        }
    }
}

void correct_y16(const img::img_descriptor& img, const pixelfix_state_int& state) {
    const int32_t* values = state.block_values();
    const __m128 max16 = _mm_set1_ps(65535.f);
    for (int y0 = 0; y0 < img.dim.cy; y0 += 4) {
        const int32_t* row = values + (y0 / 8) * state.blocks_per_line;
        for (int i = 0; i < 4; ++i) {
            uint8_t* line = row_of(img.planes[0], y0 + i);
            for (int x0 = 0; x0 < img.dim.cx; x0 += 4) {
                const __m128 g = gains_for_line(state.gain_sets[row[x0 / 4]], i);
                const __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + 2 * x0));
                const __m128 v = _mm_mul_ps(_mm_cvtepi32_ps(_mm_cvtepu16_epi32(s)), g);
                const __m128i r = _mm_cvtps_epi32(_mm_min_ps(v, max16));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(line + 2 * x0), _mm_packus_epi32(r, r));
            }
        }
    }
}

} // namespace sse41
} // namespace

void apply_pixelfix_inplace_sse4_1_v0(img::img_descriptor img, void* scratch,
                                      uint64_t scratch_size) {
    if (img.dim.cx <= 0 || img.dim.cy <= 0 || img.dim.cx % 4 != 0 || img.dim.cy % 4 != 0) {
        return;
    }
    const pixelfix_state_int* state = prepare_state(img, scratch, scratch_size);
    if (state == nullptr) {
        return;
    }
    if (img.type == img::fourcc::Y800) {
        sse41::correct_y8(img, *state);
    } else if (img.type == img::fourcc::Y16) {
        sse41::correct_y16(img, *state);
    }
}

} // namespace img_filter::k7m2_pixelfix
