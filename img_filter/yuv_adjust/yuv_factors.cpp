// Brightness, contrast, saturation and hue as luma and chroma weights, the one mapping shared by
// the planar YUV kernels and the matrix demosaic.

#include "img_filter/yuv_adjust/yuv_factors.h"

#include <cmath>

namespace img::yuv::detail {

namespace {

// Limits v to lo..hi; NaN is treated as below the range.
float limit(float v, float lo, float hi) {
    if (!(v >= lo)) {
        return lo;
    }
    return v > hi ? hi : v;
}

} // namespace

y_factors calc_y_factors(float brightness, float contrast) {
    const float b = limit(brightness, -1.0f, 1.0f);
    const float c = limit(contrast, -2.0f, 2.0f);
    if (c > 0.0f) {
        return {1.0f + c, b - c / 2.0f};
    }
    if (c < 0.0f) {
        return {1.0f + c / 2.0f, b - c / 4.0f};
    }
    return {1.0f, b};
}

uv_factors calc_uv_factors(float saturation, float hue) {
    constexpr float pi = 3.1415927f;
    const float a = pi * hue;
    const float direct = saturation * std::cos(a);
    const float cross = saturation * std::sin(a);
    const float offset = (1.0f - (cross + direct)) * 0.5f;
    return {direct, cross, offset};
}

} // namespace img::yuv::detail
