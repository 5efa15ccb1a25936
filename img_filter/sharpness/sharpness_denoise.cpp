// Portable 5x5 edge-adaptive sharpness and denoise: the parameter tables, the window rules for
// slices and borders, and the 8- and 16-bit kernels with their getter.

#include "img_filter/sharpness/sharpness_denoise.h"

#include "img_filter/sharpness/window_rows.h"
#include "img_filter/yuv_adjust/yuv_planar.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace img_filter::sharpness_denoise::detail {

namespace {

// One row of sharpen_table; calc_alg_params2_y8 turns it into Q12 terms, centre = factor * weight
// * 2^(12 - shift) and sum = weight * 2^(12 - shift).
struct sharpen_row {
    int factor;
    int weight;
    int shift;
};

// Sharpness 1..14; any other value switches sharpening off.
constexpr sharpen_row sharpen_table[14] = {
    {125, 41, 12}, {100, 54, 12}, {83, 70, 12},  {71, 88, 12},  {62, 109, 12},
    {56, 134, 12}, {50, 164, 12}, {45, 200, 12}, {42, 245, 12}, {38, 152, 11},
    {36, 191, 11}, {33, 246, 11}, {31, 164, 10}, {29, 232, 10},
};

// Outside 1..14 the factor is 0, so sharpen_center becomes 0 and both kernels skip their
// sharpening step.
sharpen_row sharpen_for(int sharpness) {
    if (sharpness < 1 || sharpness > 14) {
        return {0, 0, 12};
    }
    return sharpen_table[sharpness - 1];
}

struct denoise_int {
    int gain;
    int bias;
};

// t = (n * 0.1 - 2) * 64 with n capped at 25. Example: denoise 5 gives t = -96, e = 28 and {16,
// -16}; denoise 25 gives t = 32 and {96, -112}; denoise 0 gives gain 0, which turns the 8-bit
// denoise step off, as does any negative value.
denoise_int denoise_for(int denoise) {
    if (denoise < 0) {
        return {0, 0};
    }
    const int n = std::min(denoise, 25);
    const int t = static_cast<int>((static_cast<float>(n) * 0.1f - 2.0f) * 64.0f);
    const int e = 16 - t / 8;
    if (t >= 0) {
        return {t + 64, 4 * (-(t / 2) - e)};
    }
    return {t / 2 + 64, 4 * (-((t + 3) >> 2) - e)};
}

// pitch is in bytes, so the offset is added to the byte pointer before the cast; y may be negative
// when the slice flags let the filter read above the first line.
template <typename T>
inline const T* src_line(const img::img_descriptor& d, int y) {
    return reinterpret_cast<const T*>(d.planes[0].data +
                                      static_cast<ptrdiff_t>(y) * d.planes[0].pitch);
}

template <typename T>
inline T* dst_line(const img::img_descriptor& d, int y) {
    return reinterpret_cast<T*>(d.planes[0].data + static_cast<ptrdiff_t>(y) * d.planes[0].pitch);
}

// c is the centre sample; gx is the right minus the left column and gy the lower minus the upper
// row of the 3x3 block around it.
struct window_terms {
    int c;
    int s; // sum of the 5x5 window
    int gx;
    int gy;
};

template <typename T>
inline window_terms calc_terms(const T* const* l, int x) {
    // l[0..4] point at lines y - 2 .. y + 2.
    int s = 0;
    for (int i = 0; i < 5; ++i) {
        s += l[i][x - 2] + l[i][x - 1] + l[i][x] + l[i][x + 1] + l[i][x + 2];
    }
    const int gx =
        (l[1][x + 1] + l[2][x + 1] + l[3][x + 1]) - (l[1][x - 1] + l[2][x - 1] + l[3][x - 1]);
    const int gy = (l[3][x - 1] + l[3][x] + l[3][x + 1]) - (l[1][x - 1] + l[1][x] + l[1][x + 1]);
    return {l[2][x], s, gx, gy};
}

// Runs `pixel(terms) -> output` over the filtered lines and columns; borders are copied.
template <typename T, typename PixelFn>
void run_window_filter(const img::img_descriptor& dst, const img::img_descriptor& src,
                       PixelFn pixel) {
    const int w = src.dim.cx;
    const int h = src.dim.cy;
    if (w <= 0 || h <= 0 || dst.dim.cx != w || dst.dim.cy != h) {
        return;
    }
    // Only lines rows.first .. rows.end - 1 are filtered; the other lines, and the two columns at
    // each side, come from copy_window_borders.
    const window_rows rows = calc_window_rows(src.flags, h);
    copy_window_borders(dst.planes[0].data, dst.planes[0].pitch, src.planes[0].data,
                        src.planes[0].pitch, w, h, static_cast<int>(sizeof(T)), rows);
    if (w < 5) {
        return;
    }
    for (int y = rows.first; y < rows.end; ++y) {
        const T* l[5];
        for (int i = 0; i < 5; ++i) {
            l[i] = src_line<T>(src, y - 2 + i);
        }
        T* out = dst_line<T>(dst, y);
        for (int x = 2; x < w - 2; ++x) {
            out[x] = static_cast<T>(pixel(calc_terms<T>(l, x)));
        }
    }
}

// a is the edge strength in 0..1. Denoise mixes c toward the window mean s / 25 (the 0.04) with
// weight (1 - a) * strength + bias clamped to 0..1, so flat areas are smoothed most; sharpening
// then mixes in the high-boost value with weight a, so edges are sharpened most.
int apply_y16_pixel(const window_terms& t, const alg_params_f32& p) {
    const int e = std::min(2 * (std::abs(t.gx) + std::abs(t.gy)), 65535);
    const float a = static_cast<float>(e) * (1.0f / 65535.0f);
    const float c = static_cast<float>(t.c);
    const float s = static_cast<float>(t.s);
    float v = c;
    if (p.denoise_strength != 0.0f) {
        float w = (1.0f - a) * p.denoise_strength + p.denoise_bias;
        w = std::min(w, 1.0f);
        w = std::max(w, 0.0f);
        v = c * (1.0f - w) + (w * 0.04f) * s;
    }
    if (p.sharpen_center != 0.0f) {
        float hv = p.sharpen_center * v - s * p.sharpen_sum;
        hv = std::min(hv, 65535.0f);
        v = v * (1.0f - a) + std::max(hv, 0.0f) * a;
    }
    if (!(v > 0.0f)) {
        return 0;
    }
    if (v >= 65535.0f) {
        return 65535;
    }
    return static_cast<int>(v);
}

bool is_planar_yuv(img::fourcc f) {
    return f == img::fourcc::YU8p || f == img::fourcc::YUGp;
}

// Any nonzero denoise, negative included, averages U and V; zero copies them.
void chroma_planes(const img::img_descriptor& dst, const img::img_descriptor& src, int denoise) {
    if (denoise != 0) {
        if (src.type == img::fourcc::YU8p) {
            apply_y8_plane_5x5_avg_c(dst, src);
        } else {
            apply_y16_plane_5x5_avg_c(dst, src);
        }
    } else {
        img::yuv::copy_yuv_uv_planes(dst, src);
    }
}

} // namespace

// Example: height 10 with neither flag gives rows 2..7; height 3 gives first 2 and end 1, raised
// to 2, so no line is filtered. With a flag set, the two lines beyond that edge are read and must
// be readable.
window_rows calc_window_rows(uint32_t flags, int height) {
    window_rows r{};
    r.first = (flags & img::desc_flags::lines_above_valid) ? 0 : std::min(height, 2);
    r.end = (flags & img::desc_flags::lines_below_valid) ? height : height - 2;
    if (r.end < r.first) {
        r.end = r.first;
    }
    return r;
}

// Lines outside the filtered rows, and every line when width is below 5, are copied whole;
// filtered lines get only their first and last two samples, sample_size bytes each.
void copy_window_borders(uint8_t* dst, int dst_pitch, const uint8_t* src, int src_pitch, int width,
                         int height, int sample_size, window_rows rows) {
    const size_t line_bytes = static_cast<size_t>(width) * static_cast<size_t>(sample_size);
    for (int y = 0; y < height; ++y) {
        uint8_t* d = dst + static_cast<ptrdiff_t>(y) * dst_pitch;
        const uint8_t* s = src + static_cast<ptrdiff_t>(y) * src_pitch;
        if (y < rows.first || y >= rows.end || width < 5) {
            std::memcpy(d, s, line_bytes);
            continue;
        }
        const size_t two = 2 * static_cast<size_t>(sample_size);
        std::memcpy(d, s, two);
        std::memcpy(d + line_bytes - two, s + line_bytes - two, two);
    }
}

// Plane `plane` becomes plane 0 of the view, with the image's width and height and buffer_length
// |pitch| * height.
img::img_descriptor make_plane_view(const img::img_descriptor& of, int plane, img::fourcc type) {
    img::img_descriptor v{};
    v.type = type;
    v.dim = of.dim;
    v.planes[0] = of.planes[plane];
    v.buffer_length = static_cast<uint32_t>(std::abs(of.planes[plane].pitch)) *
                      static_cast<uint32_t>(std::max(of.dim.cy, 0));
    // The slice flags of the image apply to every plane, so a sliced run gives the same
    // chroma as a run over the whole image.
    v.flags = of.flags & (img::desc_flags::lines_above_valid | img::desc_flags::lines_below_valid);
    return v;
}

// Example: sharpness 1 gives centre 125 * 41 = 5125 and sum 41; on a flat window (s = 25 c) the
// 8-bit kernel gives (5125 - 1025) c >> 12, that is 4100 / 4096 of c.
alg_params2 calc_alg_params2_y8(int denoise, int sharpness) {
    const denoise_int dn = denoise_for(denoise);
    const sharpen_row sr = sharpen_for(sharpness);
    const int scale = 1 << (12 - sr.shift);
    return {dn.gain, dn.bias, sr.factor * sr.weight * scale, sr.weight * scale};
}

alg_params_y8 calc_alg_params_y8(int denoise, int sharpness) {
    const denoise_int dn = denoise_for(denoise);
    const sharpen_row sr = sharpen_for(sharpness);
    return {dn.gain, dn.bias, sr.factor, sr.weight, sr.shift};
}

// Sharpening reuses the Q12 integers divided by 4096, so the 16-bit kernel gets the same
// sharpening terms as the 8-bit one. Example: denoise 5 gives v = 0.5, strength 0.25 and bias
// -0.0625; denoise 0 gives strength 0, which skips the 16-bit denoise step.
alg_params_f32 calc_alg_params(int denoise, int sharpness) {
    const alg_params2 q = calc_alg_params2_y8(0, sharpness);
    alg_params_f32 p{0.0f, 0.0f, static_cast<float>(q.sharpen_center) / 4096.0f,
                     static_cast<float>(q.sharpen_sum) / 4096.0f};
    if (denoise < 0) {
        return p;
    }
    const float v = static_cast<float>(std::min(denoise, 25)) * 0.1f;
    const float f = v - 2.0f;
    if (v >= 2.0f) {
        p.denoise_strength = v - 1.0f;
        p.denoise_bias = (-0.5f * f - 0.25f) - (-0.125f * f);
    } else {
        p.denoise_strength = 0.5f * f + 1.0f;
        p.denoise_bias = (-0.25f * f - 0.25f) - (-0.125f * f);
    }
    return p;
}

// w = bias + (255 - e) * gain / 64, clamped to 0..255, blends the rounded window mean (s + 12) /
// 25 into c, most where e is small. Example: gain 16, bias -16 and e = 0 give w = 47, so d = (47 m
// + 208 c) / 255. Sharpening then blends the clamped high-boost value hv in with weight e / 255.
int sharpness_denoise_y8_apply_c(int c, int e, int s, const alg_params2& p) {
    int d = c;
    if (p.denoise_gain != 0) {
        int w = p.denoise_bias + ((255 - e) * p.denoise_gain) / 64;
        w = std::clamp(w, 0, 255);
        const int m = (s + 12) / 25;
        d = (m * w + (255 - w) * c) / 255;
    }
    if (p.sharpen_center != 0) {
        int hv = (p.sharpen_center * d - p.sharpen_sum * s) >> 12;
        hv = std::clamp(hv, 0, 255);
        return std::min((e * hv + (255 - e) * d) / 255, 255);
    }
    return std::min(d, 255);
}

void apply_y8_c_v0(img::img_descriptor dst, img::img_descriptor src, int sharpness, int denoise) {
    const alg_params2 p = calc_alg_params2_y8(denoise, sharpness);
    run_window_filter<uint8_t>(dst, src, [&p](const window_terms& t) {
        // The same edge measure as the 16-bit kernel, capped at 255 for the 8-bit scale.
        const int e = std::min(2 * (std::abs(t.gx) + std::abs(t.gy)), 255);
        return sharpness_denoise_y8_apply_c(t.c, e, t.s, p);
    });
    if (is_planar_yuv(src.type)) {
        chroma_planes(dst, src, denoise);
    }
}

void apply_y16_c_v0(img::img_descriptor dst, img::img_descriptor src, int sharpness, int denoise) {
    const alg_params_f32 p = calc_alg_params(denoise, sharpness);
    run_window_filter<uint16_t>(dst, src,
                                [&p](const window_terms& t) { return apply_y16_pixel(t, p); });
    if (is_planar_yuv(src.type)) {
        chroma_planes(dst, src, denoise);
    }
}

} // namespace img_filter::sharpness_denoise::detail

namespace img_filter::sharpness_denoise {

namespace {

// Fourcc, width and height must match, and the image must not be empty.
bool same_image(const img::img_type& dst, const img::img_type& src) {
    return dst.type == src.type && dst.dim.cx == src.dim.cx && dst.dim.cy == src.dim.cy &&
           src.dim.cx > 0 && src.dim.cy > 0;
}

// The 8-bit or 16-bit kernel of one module for an image at least as wide as that kernel needs.
kernel_func pick(const img::img_type& dst, const img::img_type& src, kernel_func y8,
                 int y8_min_width, kernel_func y16, int y16_min_width) {
    if (!same_image(dst, src)) {
        return nullptr;
    }
    switch (src.type) {
    case img::fourcc::Y800:
    case img::fourcc::YU8p:
        return src.dim.cx >= y8_min_width ? y8 : nullptr;
    case img::fourcc::Y16:
    case img::fourcc::YUGp:
        return src.dim.cx >= y16_min_width ? y16 : nullptr;
    default:
        return nullptr;
    }
}

} // namespace

// A minimum of 0 accepts any width, since same_image already requires at least one column.
kernel_func get_sharpness_denoise_c(img::img_type dst, img::img_type src) {
    return pick(dst, src, &detail::apply_y8_c_v0, 0, &detail::apply_y16_c_v0, 0);
}

kernel_func get_sharpness_denoise_sse41(img::img_type dst, img::img_type src) {
    return pick(dst, src, &detail::apply_y8_sse4_1_v0, 32, &detail::apply_y16_sse4_1_v0, 8);
}

} // namespace img_filter::sharpness_denoise
