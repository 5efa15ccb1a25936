#pragma once

// Sharpness and denoise: 5x5 edge-adaptive kernels for mono and planar YUV luma, portable, SSE4.1
// and AVX2, with the 5x5 chroma mean.

#include "img/img_type.h"

// 5x5 edge-adaptive sharpness and denoise for "Y800", "Y16 " and the Y plane of "YU8p",
// "YUGp"; the chroma planes of the planar formats are 5x5 averaged when denoise is on and
// copied otherwise. The kernels may run on horizontal slices: flag bit 0 (bit 1) of the
// source descriptor allows reading the two lines above (below) the slice, otherwise the
// slice edge is treated as the image edge.

namespace img_filter::sharpness_denoise {

using kernel_func = void (*)(img::img_descriptor dst, img::img_descriptor src, int sharpness,
                             int denoise);

// Portable module: "Y800"/"YU8p" and "Y16 "/"YUGp" of any size; destination and source
// must have equal fourcc, width and height.
kernel_func get_sharpness_denoise_c(img::img_type dst, img::img_type src);
// SSE4.1 module: as above, 8-bit from width 32 and 16-bit from width 8.
kernel_func get_sharpness_denoise_sse41(img::img_type dst, img::img_type src);
// AVX2 kernel library only: "Y16 " and "YUGp" from width 16.
kernel_func get_sharpness_denoise_avx2(img::img_type dst, img::img_type src);

namespace detail {

struct alg_params2 {    // 8-bit kernels
    int denoise_gain;   // 64 = 1.0
    int denoise_bias;   // on the 0..255 scale
    int sharpen_center; // Q12
    int sharpen_sum;    // Q12
};

struct alg_params_f32 { // 16-bit kernels
    float denoise_strength;
    float denoise_bias;
    float sharpen_center;
    float sharpen_sum;
};

struct alg_params_y8 {
    int denoise_gain;
    int denoise_bias;
    int sharpen_factor;
    int sharpen_weight;
    int sharpen_shift;
};

alg_params2 calc_alg_params2_y8(int denoise, int sharpness);
alg_params_f32 calc_alg_params(int denoise, int sharpness);
alg_params_y8 calc_alg_params_y8(int denoise, int sharpness);

// Output sample of the 8-bit portable filter for one interior pixel: centre sample c,
// edge measure e (0..255) and 5x5 window sum s.
int sharpness_denoise_y8_apply_c(int c, int e, int s, const alg_params2& params);

void apply_y8_c_v0(img::img_descriptor dst, img::img_descriptor src, int sharpness, int denoise);
void apply_y16_c_v0(img::img_descriptor dst, img::img_descriptor src, int sharpness, int denoise);
void apply_y8_sse4_1_v0(img::img_descriptor dst, img::img_descriptor src, int sharpness,
                        int denoise);
void apply_y16_sse4_1_v0(img::img_descriptor dst, img::img_descriptor src, int sharpness,
                         int denoise);
void apply_y16_avx2_v0(img::img_descriptor dst, img::img_descriptor src, int sharpness,
                       int denoise);

// 5x5 box mean of a plane ("Y800"/"RAW1", "Y16 "/"RAW2") or of the U and V planes of
// "YU8p"/"YUGp". The format is the source's fourcc; other formats are left alone.
void apply_y8_plane_5x5_avg_c(img::img_descriptor dst, img::img_descriptor src);
void apply_y16_plane_5x5_avg_c(img::img_descriptor dst, img::img_descriptor src);
void apply_y8_plane_5x5_avg_ssse3_v0(img::img_descriptor dst,
                                     img::img_descriptor src); // width >= 16
void apply_y16_plane_5x5_avg_sse4_1_v0(img::img_descriptor dst,
                                       img::img_descriptor src); // width >= 8

// For a destination at most 4 wide: copies (U and V of planar formats, else the whole
// image) and returns true; returns false for wider images.
bool apply_plane_5x5_avg_small_image(img::img_descriptor dst, img::img_descriptor src);

} // namespace detail
} // namespace img_filter::sharpness_denoise
