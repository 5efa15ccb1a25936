// Portable matrix demosaic of 8-bit Bayer to "BGR3", "BGR4" and "YU8p", and of 16-bit Bayer
// to "RGB6", "BGR4" and "YUGp".

#include "img/pixel_types.h"
#include "img_filter/demosaic_mtx/by_matrix.h"
#include "img_filter/demosaic_mtx/by_matrix_scalar.h"

#include <cstdint>
#include <type_traits>

namespace img_filter::transform::by_matrix {

namespace {

using namespace impl;

// One destination line from Sample (uint8_t or uint16_t) source lines. Layout is the
// destination pixel (B8G8R8, BGRA32, BGRA64_LE) or a planar tag (YUV8Planar, YUV16Planar);
// 16-bit sources keep the high byte for "BGR4".
template <class Sample, class Layout>
void transform_line(img::by_transform::by_pattern pattern, int width,
                    const transform_line_params& lp, const mul_factors_for_by_arr& factors) {
    // Each channel is clamped to 0..full_scale before being stored. The factor constants were
    // built on the same scale.
    constexpr float full_scale = sizeof(Sample) == 1 ? 255.f : 65535.f;
    constexpr bool planar =
        std::is_same_v<Layout, YUV8Planar> || std::is_same_v<Layout, YUV16Planar>;
    const int p = static_cast<int>(pattern);
    const float* f_even = factors.factors[p];
    // On one line, even columns use the phase the walk passes in, and odd columns use its partner,
    // for example BG with GB.
    const float* f_odd = factors.factors[odd_column_phase(p)];
    const Sample* rows[5];
    for (int i = 0; i < 5; ++i) {
        rows[i] = reinterpret_cast<const Sample*>(lp.src[i]);
    }

    // Computes pixel x with factor set f. It forms the six neighbourhood sums from lines y-2..y+2
    // and columns x-2..x+2. It then evaluates three weighted channels and turns each into a sample
    // clamped to 0..full_scale and truncated toward zero.
    auto put = [&](int x, const float* f) {
        const group_sums s = neighbourhood(rows, x);
        const int c0 = to_sample(channel(f, 0, s), full_scale);
        const int c1 = to_sample(channel(f, 1, s), full_scale);
        const int c2 = to_sample(channel(f, 2, s), full_scale);
        // Planar layouts put channel k in plane k. The samples are Sample-sized, so 16-bit sources
        // write 16-bit planes.
        if constexpr (planar) {
            reinterpret_cast<Sample*>(lp.dst[0])[x] = Sample(c0);
            reinterpret_cast<Sample*>(lp.dst[1])[x] = Sample(c1);
            reinterpret_cast<Sample*>(lp.dst[2])[x] = Sample(c2);
        } else if constexpr (std::is_same_v<Layout, img::pixel_type::BGRA64_LE>) {
            // Stores the channels in reverse order, 2, 1, 0, followed by an alpha of 65535.
            uint16_t* d = reinterpret_cast<uint16_t*>(lp.dst[0]) + 4 * x;
            d[0] = uint16_t(c2);
            d[1] = uint16_t(c1);
            d[2] = uint16_t(c0);
            d[3] = 65535;
        } else {
            constexpr int bpp = sizeof(Layout);
            // Keeps only the high byte of a 16-bit result, so 0x1234 is stored as 0x12. For 8-bit
            // sources the shift is 0.
            constexpr int shift = 8 * (sizeof(Sample) - 1);
            uint8_t* d = lp.dst[0] + x * bpp;
            d[0] = uint8_t(c2 >> shift);
            d[1] = uint8_t(c1 >> shift);
            d[2] = uint8_t(c0 >> shift);
            // Only the 4-byte layout has an alpha byte, which is set to opaque.
            if constexpr (bpp == 4) {
                d[3] = 255;
            }
        }
    };
    // Fills columns 2 .. width-3 in even/odd pairs. For width 6 only x = 2 runs, which computes
    // columns 2 and 3. Pixel x+1 reads up to column x+3, which is at most width-1, so no read
    // leaves the line.
    for (int x = 2; x <= width - 4; x += 2) {
        put(x, f_even);
        put(x + 1, f_odd);
    }

    // The two outer columns on each side lack a full two-column neighbourhood. They copy the
    // nearest computed column, 2 or width-3, in every destination plane.
    if constexpr (planar) {
        for (int k = 0; k < 3; ++k) {
            repeat_border_columns(lp.dst[k], width, sizeof(Sample));
        }
    } else {
        repeat_border_columns(lp.dst[0], width, sizeof(Layout));
    }
}

using line_fn = void (*)(img::by_transform::by_pattern, int, const transform_line_params&,
                         const mul_factors_for_by_arr&);

// Runs the chosen line kernel over the lines of the slice.
void transform_lines(const img::img_descriptor& dst, const img::img_descriptor& src,
                     const mul_factors_for_by_arr& factors, line_fn line, int planes) {
    const int width = src.dim.cx;
    // The walk gives each line its phase, alternating between the two patterns of the mosaic. The
    // five source lines are already reflected at the slice edges.
    walk_lines(src, [&](int y, img::by_transform::by_pattern p, const transform_line_src& s) {
        transform_line_params lp{};
        for (int i = 0; i < 5; ++i) {
            lp.src[i] = s.lines[i];
        }
        for (int k = 0; k < planes; ++k) {
            // Line y of each destination plane written by the kernel: one plane for packed
            // layouts, three for planar.
            lp.dst[k] = img::line_ptr(dst.planes[k], y);
        }
        line(p, width, lp, factors);
    });
}

} // namespace

namespace functions {

void transform_by8_to_dst_by_mtx_c(const img::img_descriptor& dst, const img::img_descriptor& src,
                                   const by_alg_options& opt) {
    // Factors are built once per image. With full scale 255, the constants are in 8-bit sample
    // units.
    const mul_factors_for_by_arr factors = calc_by_mat_factors(opt, dst.type, 255.f);
    switch (dst.type) {
    case img::fourcc::BGR3:
        return transform_lines(dst, src, factors, &transform_line<uint8_t, img::pixel_type::B8G8R8>,
                               1);
    case img::fourcc::BGR4:
        return transform_lines(dst, src, factors, &transform_line<uint8_t, img::pixel_type::BGRA32>,
                               1);
    case img::fourcc::YU8p:
        return transform_lines(dst, src, factors, &transform_line<uint8_t, YUV8Planar>, 3);
    // Any other destination type leaves the destination untouched.
    default:
        return;
    }
}

void transform_by16_to_dst_by_mtx_c(const img::img_descriptor& dst, const img::img_descriptor& src,
                                    const by_alg_options& opt) {
    // Built at 65535 scale for every 16-bit destination, including "BGR4", whose results are
    // reduced to bytes only when stored.
    const mul_factors_for_by_arr factors = calc_by_mat_factors(opt, dst.type, 65535.f);
    switch (dst.type) {
    case img::fourcc::RGB6:
        return transform_lines(dst, src, factors,
                               &transform_line<uint16_t, img::pixel_type::BGRA64_LE>, 1);
    case img::fourcc::BGR4:
        return transform_lines(dst, src, factors,
                               &transform_line<uint16_t, img::pixel_type::BGRA32>, 1);
    case img::fourcc::YUGp:
        return transform_lines(dst, src, factors, &transform_line<uint16_t, YUV16Planar>, 3);
    default:
        return;
    }
}

} // namespace functions

} // namespace img_filter::transform::by_matrix
