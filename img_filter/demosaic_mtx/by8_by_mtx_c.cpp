// Portable matrix demosaic of 8-bit Bayer to "BGR3", "BGR4" and "YU8p".

#include "img_filter/demosaic_mtx/by_matrix.h"
#include "img_filter/demosaic_mtx/by_matrix_scalar.h"
#include "img_pipe/img/pixel_types.h"

#include <cstring>
#include <type_traits>

namespace img_filter::transform::by_matrix {

namespace {

using namespace by_matrix_impl;

// Layout is either a packed pixel type, whose size gives the bytes per pixel, or YUV8Planar, which
// has one byte per plane.
template <class Layout>
void transform_line_by8_c(img::by_transform::by_pattern pattern, int width, const transform_line_params& lp,
                          const mul_factors_for_by_arr& factors)
{
    const int p = static_cast<int>(pattern);
    // The Bayer phase alternates with column parity. Even columns use the line's pattern p, and
    // odd columns use the phase that odd_column_phase gives for p.
    const float* f_even = factors.factors[p];
    const float* f_odd = factors.factors[odd_column_phase(p)];

    auto put = [&](int x, const float* f) {
        const group_sums s = neighbourhood(lp.src, x);
        // Each channel is one weighted sum of the neighbourhood group sums, turned into a sample
        // with 255 as full scale.
        const int c0 = to_sample(channel(f, 0, s), 255.f);
        const int c1 = to_sample(channel(f, 1, s), 255.f);
        const int c2 = to_sample(channel(f, 2, s), 255.f);
        if constexpr (std::is_same_v<Layout, YUV8Planar>) {
            lp.dst[0][x] = uint8_t(c0);
            lp.dst[1][x] = uint8_t(c1);
            lp.dst[2][x] = uint8_t(c2);
        } else {
            constexpr int bpp = sizeof(Layout);
            uint8_t* d = lp.dst[0] + x * bpp;
            // Channel 2 is written to the first byte and channel 0 to the third.
            d[0] = uint8_t(c2);
            d[1] = uint8_t(c1);
            d[2] = uint8_t(c0);
            if constexpr (bpp == 4) {
                // BGRA32 gets a constant alpha of 255.
                d[3] = 255;
            }
        }
    };
    // The loop fills columns in pairs from 2 up to width - 3. For example, width 6 gives only x =
    // 2, covering columns 2 and 3. Since x is even, x takes f_even and x + 1 takes f_odd.
    for (int x = 2; x <= width - 4; x += 2) {
        put(x, f_even);
        put(x + 1, f_odd);
    }

    // Columns 0 and 1 repeat column 2, columns width-2 and width-1 repeat column width-3.
    auto copy = [&](uint8_t* line, int bpp) {
        std::memcpy(line + 0 * bpp, line + 2 * bpp, bpp);
        std::memcpy(line + 1 * bpp, line + 2 * bpp, bpp);
        std::memcpy(line + (width - 2) * bpp, line + (width - 3) * bpp, bpp);
        std::memcpy(line + (width - 1) * bpp, line + (width - 3) * bpp, bpp);
    };
    if constexpr (std::is_same_v<Layout, YUV8Planar>) {
        for (int k = 0; k < 3; ++k) {
            // Planar samples are one byte, and each of the three planes gets its own border copy.
            copy(lp.dst[k], 1);
        }
    } else {
        // sizeof(Layout) gives 3 bytes for B8G8R8 and 4 for BGRA32.
        copy(lp.dst[0], sizeof(Layout));
    }
}

} // namespace

namespace functions {

void transform_by8_to_dst_by_mtx_c(const img::img_descriptor& dst, const img::img_descriptor& src,
                                   const by_alg_options& opt)
{
    // 255 is the full scale of an 8-bit sample.
    const mul_factors_for_by_arr factors = calc_by_mat_factors(opt, dst.type, 255.f);

    using line_fn = void (*)(img::by_transform::by_pattern, int, const transform_line_params&,
                             const mul_factors_for_by_arr&);
    line_fn line;
    // Only YU8p writes three planes; the packed layouts write dst.planes[0] alone.
    int planes = 1;
    switch (dst.type) {
    case img::fourcc::BGR3: line = &transform_line_by8_c<img::pixel_type::B8G8R8>; break;
    case img::fourcc::BGR4: line = &transform_line_by8_c<img::pixel_type::BGRA32>; break;
    case img::fourcc::YU8p:
        line = &transform_line_by8_c<YUV8Planar>;
        planes = 3;
        break;
    // Any other destination type returns before any line is touched.
    default: return;
    }

    // The width comes from the source; the getter rules require the destination to have the same
    // size.
    const int width = src.dim.cx;
    walk_lines(src, [&](int y, img::by_transform::by_pattern p, const transform_line_src& s) {
        // A fresh, zeroed parameter block is used for each line. Destination line y receives
        // source line y.
        transform_line_params lp{};
        for (int i = 0; i < 5; ++i) {
            lp.src[i] = s.lines[i];
        }
        for (int k = 0; k < planes; ++k) {
            lp.dst[k] = img::line_ptr(dst.planes[k], y);
        }
        // Passing this line's pattern lets the kernel pick the factor sets for the line's phase.
        line(p, width, lp, factors);
    });
}

} // namespace functions

} // namespace img_filter::transform::by_matrix
