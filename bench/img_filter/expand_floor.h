#pragma once

// The memory floor of a Bayer-to-"BGR4" conversion: every byte of a line read once and written
// as a 4-byte pixel (v, v, v, 255), nothing computed. Built for AVX2 in its own file; call only
// on processors with AVX2.

#include <cstdint>

namespace bench_floor::avx2 {

// width a multiple of 32; stream: cache-bypassing stores (dst 32-byte aligned).
void expand_line(uint8_t* dst, const uint8_t* src, int width, bool stream);

// Orders the cache-bypassing stores before the frame counts as written.
void store_fence();

} // namespace bench_floor::avx2
