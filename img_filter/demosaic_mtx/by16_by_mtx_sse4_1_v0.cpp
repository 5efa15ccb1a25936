// SSE4.1 matrix demosaic of 16-bit Bayer to "RGB6" and "YUGp", 8 columns a block.
// Rounds to nearest where the portable kernel truncates.

#include "img/pixel_types.h"
#include "img_filter/demosaic_mtx/by_matrix.h"
#include "img_filter/demosaic_mtx/by_matrix_sse41_inl.h"
#include "img_filter/fmt_common/bgr_pack_sse41.h"

#include <type_traits>

namespace img_filter::transform::by_matrix {

namespace {

using namespace impl;
using namespace impl::sse41;

// Channels 0, 1, 2 of 8 columns as 16-bit samples, rounded and clamped to 0..65535.
struct block16 {
    // Each vector holds eight 16-bit samples in column order: lanes 0..3 come from the low-half
    // pass (qq 0) and lanes 4..7 from the high-half pass (qq 1).
    __m128i ch[3];
};

// Columns x0 .. x0 + 7 (x0 even) from columns x0 - 2 .. x0 + 9: inside the line when
// x0 + 9 < width.
inline block16 compute_block16(const uint16_t* const rows[5], int x0,
                               const by_matrix_factors_sse4& rec) {
    const block_samples n = load_block_samples(rows, x0);
    const __m128i zero = _mm_setzero_si128();
    const __m128 max_value = _mm_set1_ps(65535.f);
    // Widening to 32 bits matters because adding several 16-bit samples can pass 65535, which the
    // 8-bit kernel's 16-bit adds would not survive. Each pass handles four columns: qq 0
    // zero-extends lanes 0..3 and qq 1 lanes 4..7.
    __m128i q[3][2];
    for (int qq = 0; qq < 2; ++qq) {
        const auto u32 = [&](__m128i v) {
            return qq == 0 ? _mm_cvtepu16_epi32(v) : _mm_unpackhi_epi16(v, zero);
        };
        __m128i g32[6];
        vector_group_sums(
            n, u32, [](__m128i a, __m128i b) { return _mm_add_epi32(a, b); }, g32);
        group_vec s;
        // A sum of at most thirteen samples stays at most 13 * 65535 = 851955, below 2^24, so the
        // conversion to float is exact.
        for (int i = 0; i < 6; ++i) {
            s.g[i] = _mm_cvtepi32_ps(g32[i]);
        }
        for (int k = 0; k < 3; ++k) {
            q[k][qq] = round_limited(channel16(rec, k, s), max_value);
        }
    }
    block16 out;
    for (int k = 0; k < 3; ++k) {
        // The unsigned saturating pack sets negative results to 0 and anything above 65535 to
        // 65535, which supplies the lower end of the clamp.
        out.ch[k] = _mm_packus_epi32(q[k][0], q[k][1]);
    }
    return out;
}

// Requires width >= 12 (the getter leaves narrower images to the portable kernel).
template <class Layout>
void transform_line(int width, const transform_line_params& lp, const by_matrix_factors_sse4& rec) {
    // These are the five source lines of the 5 by 5 neighbourhood, read as 16-bit samples.
    const uint16_t* rows[5];
    for (int i = 0; i < 5; ++i) {
        rows[i] = reinterpret_cast<const uint16_t*>(lp.src[i]);
    }
    auto block = [&](int x0) {
        const block16 px = compute_block16(rows, x0, rec);
        if constexpr (std::is_same_v<Layout, YUV16Planar>) {
            for (int k = 0; k < 3; ++k) {
                // Each plane sample is 2 bytes, so column x0 starts at byte 2 * x0.
                store16(lp.dst[k] + 2 * x0, px.ch[k]);
            }
        } else {
            // A BGRA64 pixel is 8 bytes. The channels go in reverse order, so channel 2 lands
            // first in memory, as in the portable kernels.
            img_filter::transform::bgr_pack::sse41::store_bgra64_x8(lp.dst[0] + 8 * x0, px.ch[2],
                                                                    px.ch[1], px.ch[0]);
        }
    };
    // Blocks start at 2, 10, 18, ... while x0 < width - 10. For example, width 24 runs blocks at 2
    // and 10, then the final block at 14 covers 14..21 and rewrites 14..17 with the same values.
    // With width 12 the loop does not run.
    for (int x0 = 2; x0 < width - 10; x0 += 8) {
        block(x0);
    }
    // This block always ends at column width - 3 and reads up to width - 1. It starts on an even
    // column because the width is even.
    block(width - 10);

    // Blocks fill only columns 2 .. width - 3. Columns 0, 1, width - 2 and width - 1 are filled
    // here, with 2 bytes per plane sample or 8 bytes per BGRA64 pixel.
    if constexpr (std::is_same_v<Layout, YUV16Planar>) {
        for (int k = 0; k < 3; ++k) {
            repeat_border_columns(lp.dst[k], width, 2);
        }
    } else {
        repeat_border_columns(lp.dst[0], width, 8);
    }
}

} // namespace

namespace functions {

void transform_by16_to_dst_by_mtx_sse4_1_v0(const img::img_descriptor& dst,
                                            const img::img_descriptor& src,
                                            const by_alg_options& opt) {
    // 65535 is the full scale of a 16-bit sample.
    const mul_factors_for_by_arr factors = calc_by_mat_factors(opt, dst.type, 65535.f);
    factor_records records;
    // The records are built once per call, before any line is processed.
    build_records(factors, records);

    switch (dst.type) {
    case img::fourcc::RGB6:
        return transform_lines(dst, src, records, &transform_line<img::pixel_type::BGRA64_LE>, 1);
    case img::fourcc::YUGp:
        return transform_lines(dst, src, records, &transform_line<YUV16Planar>, 3);
    default:
        // Any other destination type leaves dst untouched.
        return;
    }
}

} // namespace functions

} // namespace img_filter::transform::by_matrix
