#pragma once

// In-place colour adjustment of planar YUV: brightness and contrast on luma, saturation and hue on
// chroma, portable and SSE4.1.

#include "img/img_type.h"
#include "img_filter/yuv_adjust/yuv_factors.h"

// In-place brightness/contrast (plane 0 of "Y800", "Y16 ", "YU8p", "YUGp") and
// saturation/hue (planes 1 and 2 of "YU8p", "YUGp").

namespace img::yuv {

// Copies planes 1 and 2 (width samples of each of the destination's lines; 16-bit samples
// for "YUGp") from src to dst. Plane 0 is not touched.
void copy_yuv_uv_planes(img::img_descriptor dst, img::img_descriptor src);

} // namespace img::yuv

namespace img_filter::yuv_planar {

using apply_y_func = void (*)(img::img_descriptor img, float brightness, float contrast);
using apply_uv_func = void (*)(img::img_descriptor img, float saturation, float hue);

apply_y_func get_apply_y_params_c(img::img_type type);
apply_uv_func get_apply_uv_params_c(img::img_type type);
// SSE4.1: width at least 16, else null.
apply_y_func get_apply_y_params_sse4_1(img::img_type type);
apply_uv_func get_apply_uv_params_sse4_1(img::img_type type);

namespace detail {

// Fixed-point forms of the factors as the kernels use them.
struct y_params_fixed {
    int gain;   // 6 fractional bits
    int offset; // in samples
};
struct uv_params_fixed {
    int direct;
    int cross;
    int offset; // in samples
};

y_params_fixed calc_y_params_y8(float brightness, float contrast);
y_params_fixed calc_y_params_y16(float brightness, float contrast);
// Saturation limited to 0..3.99999 first.
uv_params_fixed calc_uv_params_y8(float saturation, float hue);  // weights with 5 fractional bits
uv_params_fixed calc_uv_params_y16(float saturation, float hue); // weights with 6 fractional bits

void apply_y_params_y8_c(img::img_descriptor img, float brightness, float contrast);
void apply_y_params_y16_c(img::img_descriptor img, float brightness, float contrast);
void apply_uv_params_y8_c(img::img_descriptor img, float saturation, float hue);
void apply_uv_params_y16_c(img::img_descriptor img, float saturation, float hue);

void apply_y_params_y8_sse4_1(img::img_descriptor img, float brightness, float contrast);
void apply_y_params_y16_sse4_1(img::img_descriptor img, float brightness, float contrast);
void apply_uv_params_y8_sse4_1(img::img_descriptor img, float saturation, float hue);
void apply_uv_params_y16_sse4_1(img::img_descriptor img, float saturation, float hue);

} // namespace detail
} // namespace img_filter::yuv_planar
