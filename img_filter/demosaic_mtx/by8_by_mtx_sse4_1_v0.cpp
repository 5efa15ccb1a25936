// SSE4.1 matrix demosaic of 8-bit Bayer to "BGR3", "BGR4" and "YU8p", 16 columns a block.
// Rounds to nearest where the portable kernel truncates.

#include "img/pixel_types.h"
#include "img_filter/demosaic_mtx/by8_mtx_block_sse41_inl.h"
#include "img_filter/demosaic_mtx/by_matrix.h"
#include "img_filter/fmt_common/bgr_pack_sse41.h"

#include <type_traits>

namespace img_filter::transform::by_matrix {

namespace {

using namespace impl;
using namespace impl::sse41;

// Requires width >= 20 (the getter leaves narrower images to the portable kernel).
template <class Layout>
void transform_line_by8_sse4(int width, const transform_line_params& lp,
                             const by_matrix_factors_sse4& rec) {
    // compute_block8 reads up to column x0 + 17, so the last block at width - 18 needs width >=
    // 20. For example, width 20 gives a single block at 2 covering 2..17, which is width - 3.
    for_each_block8(width, [&](int x0) {
        const block8 px = compute_block8(lp.src, x0, rec);
        if constexpr (std::is_same_v<Layout, YUV8Planar>) {
            for (int k = 0; k < 3; ++k) {
                // One byte per sample, so column x0 is at byte x0 of each plane.
                store16(lp.dst[k] + x0, px.ch[k]);
            }
        } else if constexpr (std::is_same_v<Layout, img::pixel_type::BGRA32>) {
            // A BGRA32 pixel is 4 bytes. The channels are passed in reverse order, matching the
            // portable kernel's byte order.
            bgr_pack::sse41::store_bgra_x16<false>(lp.dst[0] + 4 * x0, px.ch[2], px.ch[1],
                                                   px.ch[0]);
        } else {
            // A B8G8R8 pixel is 3 bytes, so the block starts at byte 3 * x0.
            bgr_pack::sse41::store_bgr3_x16(lp.dst[0] + 3 * x0, px.ch[2], px.ch[1], px.ch[0]);
        }
    });

    // Blocks fill columns 2 .. width - 3 only; the two border columns on each side are copied from
    // their neighbours here.
    if constexpr (std::is_same_v<Layout, YUV8Planar>) {
        for (int k = 0; k < 3; ++k) {
            repeat_border_columns(lp.dst[k], width, 1);
        }
    } else {
        repeat_border_columns(lp.dst[0], width, sizeof(Layout));
    }
}

} // namespace

namespace functions {

void transform_by8_to_dst_by_mtx_sse4_1_v0(const img::img_descriptor& dst,
                                           const img::img_descriptor& src,
                                           const by_alg_options& opt) {
    // 255 is the full scale of an 8-bit sample.
    const mul_factors_for_by_arr factors = calc_by_mat_factors(opt, dst.type, 255.f);
    factor_records records;
    // The per-phase records are built once per call and shared by every line.
    build_records(factors, records);

    switch (dst.type) {
    case img::fourcc::BGR4:
        return transform_lines(dst, src, records, &transform_line_by8_sse4<img::pixel_type::BGRA32>,
                               1);
    case img::fourcc::YU8p:
        return transform_lines(dst, src, records, &transform_line_by8_sse4<YUV8Planar>, 3);
    case img::fourcc::BGR3:
        return transform_lines(dst, src, records, &transform_line_by8_sse4<img::pixel_type::B8G8R8>,
                               1);
    default:
        // Any other destination type leaves dst untouched.
        return;
    }
}

} // namespace functions

} // namespace img_filter::transform::by_matrix
