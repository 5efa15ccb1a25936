#pragma once

// The approximate square root the Sobel and Vignetting kernels use in their pixel loops.

#include <bit>
#include <cstdint>

namespace filter {

// Approximate square root: the inverse-square-root estimate with one Newton step, multiplied
// by x. Lies up to about 0.2 % below the true root; fast_sqrt(0) is exactly 0.
inline float fast_sqrt(float x) {
    const std::int32_t i = 0x5f3759df - (std::bit_cast<std::int32_t>(x) >> 1);
    const float y = std::bit_cast<float>(i);
    const float h = ((x * 0.5f) * y) * y;
    return (y * (1.5f - h)) * x;
}

} // namespace filter
