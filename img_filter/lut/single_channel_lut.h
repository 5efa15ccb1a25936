#pragma once

// single_channel_lut: a one-channel look-up table with an 8-bit and a 16-bit half, the gamma table
// a stream keeps.

#include <cstdint>

namespace img {

// One-channel look-up table (the gamma table of a stream). Both halves are always filled
// together; the owner decides when to refill.
struct single_channel_lut {
    uint8_t lut8[256];     // output for each 8-bit sample
    uint16_t lut16[65536]; // output for each 16-bit sample
};

} // namespace img
