#pragma once

// White balance of raw Bayer images in place: every sample is multiplied by the gain of the
// colour filter at its position. 8- and 16-bit images use gain bytes with six fractional bits
// (64 = 1.0, at most 255); float images use the gains as they are.

#include "img/img_type.h"
#include "img/transform_params.h"

#include <cstdint>

namespace img_filter::whitebalance {

using apply_wb_func = void (*)(const img::img_descriptor& image,
                               const img::whitebalance_params& params);

// Float gain to gain byte: int(min(g * 64, 255)), 0 for negative or not-a-number gains.
uint8_t to_gain_byte(float gain) noexcept;

namespace detail {

// Bodies called with the gain bytes in the order r, gr, b, gb. A format outside the body's own
// list leaves the image unchanged.
void apply_wb_by8_c(const img::img_descriptor& image, uint8_t r, uint8_t gr, uint8_t b, uint8_t gb);
void apply_wb_by16_c(const img::img_descriptor& image, uint8_t r, uint8_t gr, uint8_t b,
                     uint8_t gb);
void apply_wb_by8_sse2(const img::img_descriptor& image, uint8_t r, uint8_t gr, uint8_t b,
                       uint8_t gb);
void apply_wb_by16_sse4_1(const img::img_descriptor& image, uint8_t r, uint8_t gr, uint8_t b,
                          uint8_t gb);

// "RGf0" only: v = min(1, v * g), no lower bound.
void apply_wb_byfloat_c(const img::img_descriptor& image, const img::whitebalance_params& params);

} // namespace detail

template <void (*Body)(const img::img_descriptor&, uint8_t, uint8_t, uint8_t, uint8_t)>
void wrap_apply_func_to_u8(const img::img_descriptor& image,
                           const img::whitebalance_params& params) {
    Body(image, to_gain_byte(params.r), to_gain_byte(params.gr), to_gain_byte(params.b),
         to_gain_byte(params.gb));
}

// Scalar getter: 8-bit, 16-bit Bayer and "RGf0"; no size condition.
apply_wb_func get_apply_img_c(img::img_type type);
// Vector getter: 8- and 16-bit Bayer of width 16 or more.
apply_wb_func get_apply_img_sse41(img::img_type type);

} // namespace img_filter::whitebalance
