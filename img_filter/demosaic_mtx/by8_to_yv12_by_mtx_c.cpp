// Portable matrix demosaic of 8-bit Bayer straight into "YV12".
//
// Every pixel is demosaiced at full resolution with YUV factors; the chroma of each 2 by 2
// block is the rounded mean of its four U and of its four V values. The even line of a pair
// leaves its per-column-pair sums in two arrays, the odd line finishes the chroma line.

#include "img_filter/demosaic_mtx/by_matrix.h"
#include "img_filter/demosaic_mtx/by_matrix_scalar.h"

#include <memory>

namespace img_filter::transform::by_matrix {

namespace {

using namespace impl;

struct yuv_pixel {
    int y, u, v;
};

inline yuv_pixel compute(const transform_line_src& s, int x, const float* f) {
    const group_sums g = neighbourhood(s.lines, x);
    return {to_sample(channel(f, 0, g), 255.f), to_sample(channel(f, 1, g), 255.f),
            to_sample(channel(f, 2, g), 255.f)};
}

// Even lines (Odd false) leave their chroma pair sums in sum_a/sum_b; odd lines add theirs and
// write the chroma line.
template <bool Odd>
void transform_line_yv12(img::by_transform::by_pattern pattern, int width,
                         const mul_factors_for_by_arr& factors, transform_line_params_yv12 lp,
                         const transform_line_src& s) {
    const int p = static_cast<int>(pattern);
    const float* f_even = factors.factors[p];
    const float* f_odd = factors.factors[odd_column_phase(p)];
    uint8_t* luma = Odd ? lp.luma_odd : lp.luma_even;
    for (int x = 2; x <= width - 4; x += 2) {
        const yuv_pixel a = compute(s, x, f_even);
        const yuv_pixel b = compute(s, x + 1, f_odd);
        luma[x] = uint8_t(a.y);
        luma[x + 1] = uint8_t(b.y);
        if constexpr (Odd) {
            lp.chroma_u[x / 2] = uint8_t((a.u + b.u + lp.sum_a[x / 2] + 2) >> 2);
            lp.chroma_v[x / 2] = uint8_t((a.v + b.v + lp.sum_b[x / 2] + 2) >> 2);
        } else {
            lp.sum_a[x / 2] = uint16_t(a.u + b.u);
            lp.sum_b[x / 2] = uint16_t(a.v + b.v);
        }
    }
    repeat_border_columns(luma, width, 1);
    if constexpr (Odd) {
        repeat_border_columns(lp.chroma_u, width / 2, 1);
        repeat_border_columns(lp.chroma_v, width / 2, 1);
    }
}

} // namespace

namespace functions {

void transform_by8_to_yv12_by_mtx_c(const img::img_descriptor& dst, const img::img_descriptor& src,
                                    const by_alg_options& opt) {
    const mul_factors_for_by_arr factors = calc_by_mat_factors(opt, dst.type, 255.f);
    const int width = src.dim.cx;
    const int entries = dst.dim.cx & ~1;
    std::unique_ptr<uint16_t[]> scratch(new uint16_t[entries]());

    transform_line_params_yv12 lp{};
    lp.sum_a = scratch.get();
    lp.sum_b = scratch.get() + entries / 2;
    walk_lines(src, [&](int y, img::by_transform::by_pattern p, const transform_line_src& s) {
        if ((y & 1) == 0) {
            lp.luma_even = img::line_ptr(dst.planes[0], y);
            transform_line_yv12<false>(p, width, factors, lp, s);
        } else {
            lp.luma_odd = img::line_ptr(dst.planes[0], y);
            lp.chroma_u = img::line_ptr(dst.planes[2], y / 2);
            lp.chroma_v = img::line_ptr(dst.planes[1], y / 2);
            transform_line_yv12<true>(p, width, factors, lp, s);
        }
    });
}

} // namespace functions

} // namespace img_filter::transform::by_matrix
