#pragma once

// Gamma: building a stream's look-up table for an exponent and applying it in place to 8- and
// 16-bit luma.

#include "img/img_type.h"
#include "img_filter/lut/single_channel_lut.h"

#include <cstdint>

namespace img_filter::gamma {

// Lowest and highest gamma the element's "Gamma" property allows. Tables are only built
// for exponents within this range; anything else is clamped first.
inline constexpr float min_gamma = 0.01f;
inline constexpr float max_gamma = 4.0f;

// Fills both halves of `lut` for the exponent `gamma`:
// lut8[i] = trunc(powf(i / 255, gamma) * 255), lut16[i] = trunc(powf(i / 65536, gamma) * 65280).
void fill_gamma_lut_table(img::single_channel_lut& lut, float gamma);

} // namespace img_filter::gamma

namespace img_filter::lut {

// Applies the matching half of `lut` in place to plane 0 of "Y800"/"YU8p" (8-bit) or
// "Y16 "/"YUGp" (16-bit) images; any other format is left unchanged.
void apply_lut(const img::img_descriptor& img, const img::single_channel_lut& lut);

void apply_y8(const img::img_descriptor& img, const uint8_t* lut8);
void apply_y16(const img::img_descriptor& img, const uint16_t* lut16);

} // namespace img_filter::lut
