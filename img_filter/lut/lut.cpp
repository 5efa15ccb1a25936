// The gamma tables (8- and 16-bit halves, exponent clamped to the property's range) and their
// in-place application to mono and planar YUV luma.

#include "img_filter/lut/lut.h"

#include <cmath>

namespace img_filter::gamma {

namespace {

// Gamma outside the property's range is clamped into it, so pow never sees an exponent
// that could turn the table into garbage (0 or negative exponents, NaN).
float sanitize_gamma(float gamma) {
    if (std::isnan(gamma)) {
        return 1.0f;
    }
    if (gamma < min_gamma) {
        return min_gamma;
    }
    if (gamma > max_gamma) {
        return max_gamma;
    }
    return gamma;
}

template <typename T>
T truncate_clamped(float v, float hi) {
    // Truncation toward zero, then limited to 0..hi (never a float-to-int overflow).
    if (!(v > 0.0f)) {
        return 0;
    }
    if (v >= hi) {
        return static_cast<T>(hi);
    }
    return static_cast<T>(v);
}

} // namespace

void fill_gamma_lut_table(img::single_channel_lut& lut, float gamma) {
    const float g = sanitize_gamma(gamma);
    const float inv255 = 0.003921569f;
    for (int i = 0; i < 256; ++i) {
        const float x = static_cast<float>(i) * inv255;
        const float v = std::pow(x, g) * 255.0f;
        lut.lut8[i] = truncate_clamped<uint8_t>(v, 255.0f);
    }
    const float inv65536 = 1.0f / 65536.0f;
    for (int i = 0; i < 65536; ++i) {
        const float x = static_cast<float>(i) * inv65536;
        const float v = std::pow(x, g) * 65280.0f;
        lut.lut16[i] = truncate_clamped<uint16_t>(v, 65535.0f);
    }
}

} // namespace img_filter::gamma

namespace img_filter::lut {

void apply_y8(const img::img_descriptor& img, const uint8_t* lut8) {
    const int w = img.dim.cx;
    const int h = img.dim.cy;
    for (int y = 0; y < h; ++y) {
        uint8_t* line = img.planes[0].data + static_cast<ptrdiff_t>(y) * img.planes[0].pitch;
        for (int x = 0; x < w; ++x) {
            line[x] = lut8[line[x]];
        }
    }
}

void apply_y16(const img::img_descriptor& img, const uint16_t* lut16) {
    const int w = img.dim.cx;
    const int h = img.dim.cy;
    if (w <= 0 || h <= 0) {
        return;
    }
    if (img.planes[0].pitch == 2 * w) {
        auto* p = reinterpret_cast<uint16_t*>(img.planes[0].data);
        const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
        for (size_t i = 0; i < n; ++i) {
            p[i] = lut16[p[i]];
        }
        return;
    }
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<uint16_t*>(img.planes[0].data +
                                                 static_cast<ptrdiff_t>(y) * img.planes[0].pitch);
        for (int x = 0; x < w; ++x) {
            line[x] = lut16[line[x]];
        }
    }
}

void apply_lut(const img::img_descriptor& img, const img::single_channel_lut& lut) {
    switch (img.type) {
    case img::fourcc::Y800:
    case img::fourcc::YU8p:
        apply_y8(img, lut.lut8);
        break;
    case img::fourcc::Y16:
    case img::fourcc::YUGp:
        apply_y16(img, lut.lut16);
        break;
    default:
        break;
    }
}

} // namespace img_filter::lut
