// Portable edge-directed demosaic: image loop, line conversion and line kernels.
//
// Every average truncates; these are the reference rules of the edge-directed family.

#include "img_filter/demosaic_edge/by_edge.h"
#include "img_filter/demosaic_edge/by_edge_loop.h"
#include "img_filter/fmt_common/by_pattern.h"

#include <algorithm>
#include <cstdlib>
#include <type_traits>

namespace img_filter::transform::by_edge {

namespace {

using by_edge_internal::line_data;
using img::by_transform::by_pattern;

enum colour { col_b, col_g, col_r };

// Colour of the sample at an even (Odd = false) or odd column of a line of pattern P.
constexpr colour site_colour(int p, bool odd) {
    switch (p) {
    case 0:
        return odd ? col_g : col_b; // BG
    case 1:
        return odd ? col_b : col_g; // GB
    case 2:
        return odd ? col_r : col_g; // GR
    default:
        return odd ? col_g : col_r; // RG
    }
}

// Lines of pattern BG and GB carry blue samples, GR and RG red ones.
constexpr bool is_blue_line(int p) {
    return p == 0 || p == 1;
}

struct rgb {
    int r, g, b;
};

// Interpolated colours of column x of the current line c (a above, b below).
template <int P, bool Odd, bool Smooth>
inline rgb interpolate(const uint8_t* a, const uint8_t* c, const uint8_t* b, int x) {
    constexpr colour site = site_colour(P, Odd);
    if constexpr (site == col_g) {
        int g = c[x];
        if constexpr (Smooth) {
            if (std::abs(a[x - 1] - a[x + 1]) <= 6 && std::abs(a[x - 1] - b[x - 1]) <= 6) {
                g = (a[x - 1] + a[x + 1] + b[x - 1] + b[x + 1] + 4 * c[x]) >> 3;
            }
        }
        const int horizontal = (c[x - 1] + c[x + 1]) >> 1;
        const int vertical = (a[x] + b[x]) >> 1;
        if constexpr (is_blue_line(P)) {
            return {vertical, g, horizontal};
        } else {
            return {horizontal, g, vertical};
        }
    } else {
        const int gh = std::abs(c[x - 1] - c[x + 1]);
        const int gv = std::abs(a[x] - b[x]);
        int g;
        if (gh < gv) {
            g = (c[x - 1] + c[x + 1]) >> 1;
        } else if (gv < gh) {
            g = (a[x] + b[x]) >> 1;
        } else {
            g = (c[x - 1] + c[x + 1] + a[x] + b[x]) >> 2;
        }
        const int own = c[x];
        const int opposite = (a[x - 1] + a[x + 1] + b[x - 1] + b[x + 1]) >> 2;
        if constexpr (site == col_b) {
            return {opposite, g, own};
        } else {
            return {own, g, opposite};
        }
    }
}

// One row of the Q6 matrix: the sum divided by 64 toward zero, then limited to 0..255.
inline int matrix_row(const int16_t* k, const rgb& p) {
    const int s = int(k[0]) * p.r + int(k[1]) * p.g + int(k[2]) * p.b;
    return std::clamp(s / 64, 0, 255);
}

template <class PixT>
constexpr int bytes_per_pixel = std::is_same_v<PixT, img::pixel_type::BGRA32> ? 4 : 3;

template <class PixT>
inline void store(uint8_t* line, int x, const rgb& p) {
    uint8_t* d = line + x * bytes_per_pixel<PixT>;
    d[0] = uint8_t(p.b);
    d[1] = uint8_t(p.g);
    d[2] = uint8_t(p.r);
    if constexpr (bytes_per_pixel<PixT> == 4) {
        d[3] = 255;
    }
}

template <int P, bool Odd, bool CM, bool GS>
inline rgb output_pixel(const options& opt, const line_data& ld, int x) {
    const rgb p = interpolate<P, Odd, GS>(ld.above, ld.current, ld.below, x);
    if constexpr (CM) {
        return {matrix_row(opt.color_matrix, p), matrix_row(opt.color_matrix + 3, p),
                matrix_row(opt.color_matrix + 6, p)};
    } else {
        return p;
    }
}

// Converts the pixel pairs (x, x + 1) for x = x_start, x_start + 2, ... while x < width - 2;
// returns the first column not converted.
template <class PixT, int P, bool CM, bool GS>
int conv_line_c(const options& opt, const line_data& ld, int x_start, int width) {
    int x = x_start;
    for (; x < width - 2; x += 2) {
        store<PixT>(ld.dst, x, output_pixel<P, false, CM, GS>(opt, ld, x));
        store<PixT>(ld.dst, x + 1, output_pixel<P, true, CM, GS>(opt, ld, x + 1));
    }
    return x;
}

// A whole line: column 1 duplicated into column 0, the inner pairs, and the pixel of the
// first column the kernel left duplicated into the column after it.
template <class PixT, int P, bool CM, bool GS>
void convert_line(const options& opt, const line_data& ld, int width) {
    const rgb first = output_pixel<P, true, CM, GS>(opt, ld, 1);
    store<PixT>(ld.dst, 0, first);
    store<PixT>(ld.dst, 1, first);
    const int x_end = conv_line_c<PixT, P, CM, GS>(opt, ld, 2, width);
    const rgb last = output_pixel<P, false, CM, GS>(opt, ld, x_end);
    store<PixT>(ld.dst, x_end, last);
    store<PixT>(ld.dst, x_end + 1, last);
}

template <class PixT, int P>
void transform_line_p(const line_data& ld, int width, const options& opt) {
    if (opt.use_color_matrix) {
        if (opt.use_green_smoothing) {
            convert_line<PixT, P, true, true>(opt, ld, width);
        } else {
            convert_line<PixT, P, true, false>(opt, ld, width);
        }
    } else {
        if (opt.use_green_smoothing) {
            convert_line<PixT, P, false, true>(opt, ld, width);
        } else {
            convert_line<PixT, P, false, false>(opt, ld, width);
        }
    }
}

template <class PixT>
void transform_line(by_pattern p, const line_data& ld, int width, const options& opt) {
    switch (static_cast<int>(p)) {
    case 0:
        transform_line_p<PixT, 0>(ld, width, opt);
        break;
    case 1:
        transform_line_p<PixT, 1>(ld, width, opt);
        break;
    case 2:
        transform_line_p<PixT, 2>(ld, width, opt);
        break;
    case 3:
        transform_line_p<PixT, 3>(ld, width, opt);
        break;
    default:
        break; // no such pattern: nothing is written
    }
}

// One line white-balanced: min(255, (sample * gain) >> 6), gains by column parity.
void balance_line(uint8_t* out, const uint8_t* in, int width, uint8_t g_even, uint8_t g_odd) {
    for (int x = 0; x < width; ++x) {
        const unsigned v = (unsigned(in[x]) * ((x & 1) ? g_odd : g_even)) >> 6;
        out[x] = uint8_t(v > 255u ? 255u : v);
    }
}

template <class PixT>
void by_edge_image_loop(img::img_descriptor dst, img::img_descriptor src, const options& opt) {
    by_edge_internal::walk_slice(
        dst, src, opt, balance_line,
        [&](by_pattern p, const line_data& ld) { transform_line<PixT>(p, ld, src.dim.cx, opt); });
}

} // namespace

transform_function get_transform_by8_to_dst_c(img::img_type dst, img::img_type src) {
    if (!img::is_bayer8(src.type) || dst.dim.cx != src.dim.cx || dst.dim.cy != src.dim.cy) {
        return nullptr;
    }
    // The loops work on pixel pairs and line pairs: odd sizes would reach past the image.
    if (src.dim.cx < 4 || src.dim.cy < 2 || (src.dim.cx & 1) || (src.dim.cy & 1)) {
        return nullptr;
    }
    if (dst.type == img::fourcc::BGR3) {
        return &by_edge_image_loop<img::pixel_type::B8G8R8>;
    }
    if (dst.type == img::fourcc::BGR4) {
        return &by_edge_image_loop<img::pixel_type::BGRA32>;
    }
    return nullptr;
}

} // namespace img_filter::transform::by_edge
