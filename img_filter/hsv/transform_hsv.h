#pragma once

// 8-bit HSV ("HSV4": H, S, V, unused byte; "HSV3": H, S, V) to "BGR4" with the six-sector rule
// in integer arithmetic on 15-bit values. H covers the full circle in 0..255.

#include "img/img_type.h"

#include <cstdint>

namespace img_filter::transform {

using hsv_transform_func = void (*)(img::img_descriptor dst, img::img_descriptor src);

// Scalar: "BGR4" <- "HSV4" or "HSV3" of the same size.
hsv_transform_func get_transform_hsv_to_rgb_c(const img::img_type& dst, const img::img_type& src);
// SSE4.1: "BGR4" <- "HSV4" of the same size. Its rounding multiply can make the two weaker
// channels differ from the scalar result by one.
hsv_transform_func get_transform_hsv_to_rgb_sse41(const img::img_type& dst,
                                                  const img::img_type& src);

namespace sse41 {
// Converts `count` "HSV4" pixels to "BGR4" pixels.
void hsv32_to_rgb32_sse(const uint8_t* src, uint8_t* dst, int count) noexcept;
} // namespace sse41

} // namespace img_filter::transform
