// Portable matrix demosaic of 16-bit Bayer to "RGB6", "BGR4" and "YUGp".

#include "img_filter/demosaic_mtx/by_matrix.h"
#include "img_filter/demosaic_mtx/by_matrix_scalar.h"
#include "img_pipe/img/pixel_types.h"

#include <cstring>
#include <type_traits>

namespace img_filter::transform::by_matrix {

namespace {

using namespace by_matrix_impl;

// Converts one line from the five source lines in `lp.src` into `lp.dst`. Only columns 2 .. width
// - 3 are computed; the two columns at each edge copy their nearest computed neighbour.
template <class Layout>
void transform_line(img::by_transform::by_pattern pattern, int width, const transform_line_params& lp,
                    const mul_factors_for_by_arr& factors)
{
    const int p = static_cast<int>(pattern);
    const float* f_even = factors.factors[p];
    // Even columns share the line's pattern and odd columns its neighbouring phase, so each column
    // pair needs only two factor sets.
    const float* f_odd = factors.factors[odd_column_phase(p)];
    const uint16_t* rows[5];
    for (int i = 0; i < 5; ++i) {
        rows[i] = reinterpret_cast<const uint16_t*>(lp.src[i]);
    }

    // Computes column x from its neighbourhood sums and factor set f. Each of the three channels
    // is converted with a 65535 ceiling before it is stored.
    auto put = [&](int x, const float* f) {
        const group_sums s = neighbourhood(rows, x);
        const int c0 = to_sample(channel(f, 0, s), 65535.f);
        const int c1 = to_sample(channel(f, 1, s), 65535.f);
        const int c2 = to_sample(channel(f, 2, s), 65535.f);
        if constexpr (std::is_same_v<Layout, YUV16Planar>) {
            reinterpret_cast<uint16_t*>(lp.dst[0])[x] = uint16_t(c0);
            reinterpret_cast<uint16_t*>(lp.dst[1])[x] = uint16_t(c1);
            reinterpret_cast<uint16_t*>(lp.dst[2])[x] = uint16_t(c2);
        } else if constexpr (std::is_same_v<Layout, img::pixel_type::BGRA64_LE>) {
            // c2 goes to the first word and c0 to the third, and alpha is full.
            uint16_t* d = reinterpret_cast<uint16_t*>(lp.dst[0]) + 4 * x;
            d[0] = uint16_t(c2);
            d[1] = uint16_t(c1);
            d[2] = uint16_t(c0);
            d[3] = 65535;
        } else {
            // The 8-bit output keeps the high byte of each 16-bit value. For example, 0x1234
            // becomes 0x12.
            uint8_t* d = lp.dst[0] + 4 * x;
            d[0] = uint8_t(c2 >> 8);
            d[1] = uint8_t(c1 >> 8);
            d[2] = uint8_t(c0 >> 8);
            d[3] = 255;
        }
    };
    // Columns are done in pairs from 2 up to width - 3. For example, width 8 gives x = 2 and 4,
    // which computes columns 2 .. 5.
    for (int x = 2; x <= width - 4; x += 2) {
        put(x, f_even);
        put(x + 1, f_odd);
    }

    // Fills columns 0 and 1 from column 2, and columns width - 2 and width - 1 from column width -
    // 3. `bpp` is the byte size of one pixel in that plane.
    auto copy = [&](uint8_t* line, int bpp) {
        std::memcpy(line + 0 * bpp, line + 2 * bpp, bpp);
        std::memcpy(line + 1 * bpp, line + 2 * bpp, bpp);
        std::memcpy(line + (width - 2) * bpp, line + (width - 3) * bpp, bpp);
        std::memcpy(line + (width - 1) * bpp, line + (width - 3) * bpp, bpp);
    };
    if constexpr (std::is_same_v<Layout, YUV16Planar>) {
        for (int k = 0; k < 3; ++k) {
            copy(lp.dst[k], 2);
        }
    } else {
        copy(lp.dst[0], sizeof(Layout));
    }
}

} // namespace

namespace functions {

void transform_by16_to_dst_by_mtx_c(const img::img_descriptor& dst, const img::img_descriptor& src,
                                    const by_alg_options& opt)
{
    // The factors are computed once per slice, for the destination type, and shared by every line.
    const mul_factors_for_by_arr factors = calc_by_mat_factors(opt, dst.type, 65535.f);

    using line_fn = void (*)(img::by_transform::by_pattern, int, const transform_line_params&,
                             const mul_factors_for_by_arr&);
    line_fn line;
    int planes = 1;
    switch (dst.type) {
    case img::fourcc::RGB6: line = &transform_line<img::pixel_type::BGRA64_LE>; break;
    case img::fourcc::BGR4: line = &transform_line<img::pixel_type::BGRA32>; break;
    case img::fourcc::YUGp:
        line = &transform_line<YUV16Planar>;
        planes = 3;
        break;
    // Any other destination type returns without writing anything.
    default: return;
    }

    const int width = src.dim.cx;
    // Each line gets its five source lines and, for each of the 1 or 3 planes, destination line y.
    walk_lines(src, [&](int y, img::by_transform::by_pattern p, const transform_line_src& s) {
        transform_line_params lp{};
        for (int i = 0; i < 5; ++i) {
            lp.src[i] = s.lines[i];
        }
        for (int k = 0; k < planes; ++k) {
            lp.dst[k] = img::line_ptr(dst.planes[k], y);
        }
        line(p, width, lp, factors);
    });
}

} // namespace functions

} // namespace img_filter::transform::by_matrix
