#pragma once

// Pixel layouts of the packed colour formats and the colour-matrix record.

#include <cstdint>

namespace img {

namespace pixel_type {

// Pixel of "BGR3": bytes b, g, r.
struct B8G8R8 {
    std::uint8_t b, g, r;
};

// Pixel of "BGR4": bytes b, g, r, a.
struct BGRA32 {
    std::uint8_t b, g, r, a;
};

// Pixel of "RGB6": little-endian 16-bit words b, g, r, a.
struct BGRA64_LE {
    std::uint16_t b, g, r, a;
};

// Float RGB pixel (0 to 1).
struct RGBf {
    float r, g, b;
};

// Pixel of "HSV4": bytes h, s, v and a fourth byte.
struct HSVx32 {
    std::uint8_t h, s, v, x;
};

// A colour for drawing: bytes r, g, b, a (as a 32-bit value r is the lowest byte).
// Alpha 0 means transparent (not drawn); any other alpha draws opaquely.
struct R8G8B8A8 {
    std::uint8_t r, g, b, a;
};

static_assert(sizeof(B8G8R8) == 3);
static_assert(sizeof(BGRA32) == 4);
static_assert(sizeof(BGRA64_LE) == 8);
static_assert(sizeof(RGBf) == 12);
static_assert(sizeof(HSVx32) == 4);
static_assert(sizeof(R8G8B8A8) == 4);

} // namespace pixel_type

// 3x3 colour matrix, row-major: row 0 gives R, row 1 G, row 2 B from the columns R, G, B.
struct color_matrix_float {
    float m[9];
};

} // namespace img
