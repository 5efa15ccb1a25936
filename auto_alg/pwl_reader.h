#pragma once

// PWL samples for the auto algorithms: one decompanded float (0..1) per sample.

#include <cstdint>

namespace auto_alg::impl::pwl {

// Whether the PWL readers of the kernel library are available in this build.
bool readers_available() noexcept;

float read_pwl1(const uint8_t* line, int x) noexcept; // 12-bit MIPI pairs
float read_pwl2(const uint8_t* line, int x) noexcept; // 12 bits in the low part of a 16-bit word
float read_pwl3(const uint8_t* line, int x) noexcept; // 12 bits in the high part of a 16-bit word

} // namespace auto_alg::impl::pwl
