#pragma once

// image_type, the pixel layouts a frame can have, and their names.

#include <cstdint>
#include <string>

namespace zor_imagesource {

// Pixel layout of a frame. 16-bit values are little-endian. The numbers are shared with
// zorgx::PixelFormat (1 to 14 mean the same layouts there).
enum class image_type : std::int32_t {
    none = 0,  // no image
    RGB24 = 1, // 3 bytes: blue, green, red
    RGB32 = 2, // 4 bytes: blue, green, red, alpha
    RGB64 = 3, // four 16-bit words: blue, green, red, alpha
    MONO8 = 4, // 1 byte gray
    RGGB8 = 5, // one 8-bit Bayer sample; the letters give the top-left 2x2 tile in reading order
    GRBG8 = 6,
    GBRG8 = 7,
    BGGR8 = 8,
    MONO16 = 9,  // one 16-bit gray word
    RGGB16 = 10, // one 16-bit Bayer sample
    GRBG16 = 11,
    GBRG16 = 12,
    BGGR16 = 13,
    YUV422 = 14, // packed pairs Y0, U, Y1, V (4 bytes for 2 pixels)
};

// Name text of an image type ("RGB32", "MONO16", ...); empty for none and for any value
// outside 1 to 14.
std::string image_type_name(image_type type);

// Bytes of one pixel (for YUV422 the average over a pair); 0 for none and any value outside 1 to
// 14. The one answer every part of the application uses.
constexpr std::uint32_t bytes_per_pixel(image_type type) {
    switch (type) {
    case image_type::RGB24:
        return 3;
    case image_type::RGB32:
        return 4;
    case image_type::RGB64:
        return 8;
    case image_type::MONO8:
    case image_type::RGGB8:
    case image_type::GRBG8:
    case image_type::GBRG8:
    case image_type::BGGR8:
        return 1;
    case image_type::MONO16:
    case image_type::RGGB16:
    case image_type::GRBG16:
    case image_type::GBRG16:
    case image_type::BGGR16:
    case image_type::YUV422:
        return 2;
    default:
        return 0;
    }
}

} // namespace zor_imagesource
