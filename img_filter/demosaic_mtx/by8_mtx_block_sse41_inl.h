#pragma once

// The 16-column block of the 8-bit SSE4.1 matrix kernels (shared by the "BGR3"/"BGR4"/"YU8p"
// and the "YV12" files). Include only from files compiled with -msse4.1; internal linkage.

#include "img_filter/demosaic_mtx/by_matrix_sse41_inl.h"

namespace img_filter::transform::by_matrix::impl::sse41 {
namespace {

// Channels 0, 1, 2 of 16 columns as bytes, rounded and clamped to 0..255.
struct block8 {
    __m128i ch[3];
};

// Columns x0 .. x0 + 15 (x0 even) from columns x0 - 2 .. x0 + 17 of line y and x0 - 1 ..
// x0 + 16 of lines y - 1 and y + 1: every load lies inside the line when x0 + 17 < width.
inline block8 compute_block8(const uint8_t* const rows[5], int x0,
                             const by_matrix_factors_sse4& rec) {
    const block_samples n = load_block_samples(rows, x0);
    const __m128i zero = _mm_setzero_si128();
    const __m128 max_value = _mm_set1_ps(255.f);
    __m128i half[3][2];
    for (int hh = 0; hh < 2; ++hh) {
        const auto u16 = [&](__m128i v) {
            return hh == 0 ? _mm_cvtepu8_epi16(v) : _mm_unpackhi_epi8(v, zero);
        };
        __m128i g16[6];
        vector_group_sums(
            n, u16, [](__m128i a, __m128i b) { return _mm_add_epi16(a, b); }, g16);
        __m128i q[3][2];
        for (int qq = 0; qq < 2; ++qq) {
            group_vec s;
            for (int i = 0; i < 6; ++i) {
                const __m128i g32 =
                    qq == 0 ? _mm_cvtepu16_epi32(g16[i]) : _mm_unpackhi_epi16(g16[i], zero);
                s.g[i] = _mm_cvtepi32_ps(g32);
            }
            for (int k = 0; k < 3; ++k) {
                q[k][qq] = round_limited(channel8(rec, k, s), max_value);
            }
        }
        for (int k = 0; k < 3; ++k) {
            half[k][hh] = _mm_packs_epi32(q[k][0], q[k][1]);
        }
    }
    block8 out;
    for (int k = 0; k < 3; ++k) {
        out.ch[k] = _mm_packus_epi16(half[k][0], half[k][1]);
    }
    return out;
}

// Block starts along a line: 2, 18, ... while below width - 18, then width - 18 (the last
// block ends exactly at column width - 3; it may overlap the one before).
template <class Block>
inline void for_each_block8(int width, Block&& block) {
    for (int x0 = 2; x0 < width - 18; x0 += 16) {
        block(x0);
    }
    block(width - 18);
}

} // namespace
} // namespace img_filter::transform::by_matrix::impl::sse41
