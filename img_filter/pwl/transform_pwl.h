#pragma once

// Piecewise-linear (PWL) companded 12-bit Bayer data (RGGB) and float images to 8 bits.
//
// Layouts: "PWL1" 12-bit MIPI pairs in 3 bytes (even sample byte0 * 16 + (byte2 & 15), odd
// sample byte1 * 16 + (byte2 >> 4)); "PWL2" 12 bits in the low part of a little-endian 16-bit
// word; "PWL3" 12 bits in its high part (word >> 4). Codes are always masked to 12 bits, so no
// word indexes past the 4096-entry tables.
//
// A code c decompands to a 24-bit linear value along ten knees; codes up to 240 are black and
// codes from 4094 up are the largest value below 1.

#include "img/img_type.h"
#include "img/transform_params.h"
#include "img_filter/fmt_common/by_pattern.h"

#include <cstdint>
#include <limits>

namespace transform_pwl_internal {

// Knees: output y in units of 2^-24, input x as code - 240, divisor d (slope 2^24 / d).
struct pwl_control_point {
    int32_t y;
    int32_t x;
    int32_t d;
};
extern const pwl_control_point transform_pwl_control_points[10];

// The decompanded value of every code 0..4095 as float; built once per process on first use
// (thread-safe) and kept until the process ends.
const float* get_lut_for_transform_pwl_to_float() noexcept;

// Decompanded value of one code; the 24-bit integer form is 0xFFFFFF from 4094 up.
float transform_pwl_to_float_single_value(int code) noexcept;
int32_t transform_pwl_to_int_single_value(int code) noexcept;

} // namespace transform_pwl_internal

namespace img_filter {

// The four 8-bit maps of the PWL-to-RGGB kernels and what they were built from. A freshly made
// record holds a gain no request has (minus infinity), so its first update always builds them.
struct pwl12_to_fcc8_wb_map_data {
    bool wb_applied = false;
    float r = 1.f;
    float gr = 1.f;
    float b = 1.f;
    float gb = 1.f;
    float gain_db = -std::numeric_limits<float>::infinity();
    uint8_t maps[4][4096] = {}; // R, green of red lines, B, green of blue lines
};

// Parameters of the conversions with parameters (kernel-getter slot 14).
struct filter_params {
    img::whitebalance_params wb;
    pwl12_to_fcc8_wb_map_data* pwl_maps = nullptr;
};

// White-balance gains by cell position: line 0 column 0, line 0 column 1, line 1 column 0,
// line 1 column 1.
struct bayer_pattern_parameters {
    float gains[4] = {};

    bayer_pattern_parameters() = default;
    bayer_pattern_parameters(img::by_transform::by_pattern pattern,
                             const img::whitebalance_params& wb) noexcept;
};

} // namespace img_filter

namespace img_filter::transform::pwl {

using pwl_transform_func = void (*)(img::img_descriptor dst, img::img_descriptor src);
using pwl_transform_param_func = void (*)(const img::img_descriptor& dst,
                                          const img::img_descriptor& src,
                                          img_filter::filter_params& params);
using fccfloat_to_fcc8_func = void (*)(img::img_descriptor dst, img::img_descriptor src,
                                       const img::pwl_transform_params& params);

// Readers of single samples (line pointer, sample index), decompanded through the table.
float calc_pwl12_mipi_pixel_to_float(const uint8_t* line, int x) noexcept; // "PWL1"
float calc_pwl12_pixel_to_float(const uint8_t* line, int x) noexcept;      // "PWL2"
float calc_pwl16H12_pixel_to_float(const uint8_t* line, int x) noexcept;   // "PWL3"

// Rebuilds the maps when the gain, the white-balance flag or a gain changed: with `wb.apply`
// the gains r, gr, b, gb clamped to 0..4, else all 1; maps[ch][c] = trunc(255 * gain * G *
// value(c) + 0.5) limited to 0..255 with G = 10^(gain_db / 20).
void update_pwl12_to_fcc8_wb_map_data(pwl12_to_fcc8_wb_map_data& data,
                                      const img::pwl_transform_params& params,
                                      const img::whitebalance_params& wb);

// "RGf0" <- "PWL1"/"PWL2"/"PWL3" of the same size.
pwl_transform_func get_transform_pwl_to_fccfloat_c(const img::img_type& dst,
                                                   const img::img_type& src);
// The same pairs, with the white balance of the parameters (when `wb.apply` is set).
pwl_transform_param_func get_transform_pwl_to_fccfloat_wb_c(const img::img_type& dst,
                                                            const img::img_type& src);
// "RGGB" <- "PWL1"/"PWL2"/"PWL3" of the same size through the parameters' maps.
pwl_transform_param_func get_transform_pwl12_to_fcc8_c(const img::img_type& dst,
                                                       const img::img_type& src);

// Float Bayer/mono/raw to the 8-bit code of the same colour order, scaled by 255 * 10^(gain_db /
// 20). Portable: trunc(v * M + 0.5); SSE4.1 (width at least 16): rounded to nearest, ties to even.
fccfloat_to_fcc8_func get_transform_fccfloat_to_fcc8_c(img::img_type dst, img::img_type src);
fccfloat_to_fcc8_func get_transform_fccfloat_to_fcc8_sse41_v0(img::img_type dst, img::img_type src);
// AVX2 kernel library only: the same pairs from width 32 on.
fccfloat_to_fcc8_func get_transform_fccfloat_to_fcc8_avx2_v0(img::img_type dst, img::img_type src);

// M = 255 * 10^(0.05 * gain_db), shared by both float-to-8-bit kernels.
float fccfloat_to_fcc8_scale(float gain_db) noexcept;

} // namespace img_filter::transform::pwl
