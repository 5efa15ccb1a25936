#pragma once

// PixelFormat: the pixel formats of images and pixel buffers, numbered like the image types of
// frames.

namespace zorgx {

// Pixel formats of images and pixel buffers. 1 to 14 carry the same numbers, names and
// memory layouts as zor_imagesource::image_type, so a frame's type converts by value.
enum class PixelFormat : int {
    NONE = 0,
    RGB24 = 1, // 3 bytes: blue, green, red
    RGB32 = 2, // 4 bytes: blue, green, red, alpha
    RGB64 = 3, // four 16-bit words: blue, green, red, alpha
    MONO8 = 4,
    RGGB8 = 5, // 8-bit Bayer tiles
    GRBG8 = 6,
    GBRG8 = 7,
    BGGR8 = 8,
    MONO16 = 9,
    RGGB16 = 10, // 16-bit Bayer tiles
    GRBG16 = 11,
    GBRG16 = 12,
    BGGR16 = 13,
    YUV422 = 14, // packed Y0 U Y1 V
};

} // namespace zorgx
