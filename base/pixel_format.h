#pragma once

// The pixel formats of images and pixel buffers, and the checks that group them.

namespace zorgx {

// Pixel formats of images and pixel buffers. 1 to 14 carry the same numbers, names and
// memory layouts as zor_imagesource::image_type, so a frame's type converts by value. 15 to 25
// are the 12-bit packed layouts that the OpenGL back end draws (two pixels in three bytes);
// 17 is no format. The texture program (data/debayer_ps.glsl) knows them by these numbers.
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
    // 12-bit packed, high bits first: byte 0 holds pixel 0's bits 4-11, byte 1 pixel 1's,
    // byte 2 both low nibbles (pixel 0's in the low one).
    MONO12_MIPI = 15,
    // 12-bit packed, low bits first: byte 0 = pixel 0's bits 0-7, byte 1 = pixel 0's bits 8-11
    // and pixel 1's bits 0-3, byte 2 = pixel 1's bits 4-11.
    MONO12_LSB = 16,
    RGGB12_MIPI = 18, // Bayer tiles, packed as MONO12_MIPI
    GRBG12_MIPI = 19,
    GBRG12_MIPI = 20,
    BGGR12_MIPI = 21,
    RGGB12_LSB = 22, // Bayer tiles, packed as MONO12_LSB
    GRBG12_LSB = 23,
    GBRG12_LSB = 24,
    BGGR12_LSB = 25,
};

// Bayer tiles of 8 or 16 bits per sample.
constexpr bool is_bayer(PixelFormat format) noexcept {
    const int value = static_cast<int>(format);
    return (value >= static_cast<int>(PixelFormat::RGGB8) &&
            value <= static_cast<int>(PixelFormat::BGGR8)) ||
           (value >= static_cast<int>(PixelFormat::RGGB16) &&
            value <= static_cast<int>(PixelFormat::BGGR16));
}

// The 12-bit packed formats, mono and Bayer: two pixels in three bytes.
constexpr bool is_packed12(PixelFormat format) noexcept {
    const int value = static_cast<int>(format);
    return value == static_cast<int>(PixelFormat::MONO12_MIPI) ||
           value == static_cast<int>(PixelFormat::MONO12_LSB) ||
           (value >= static_cast<int>(PixelFormat::RGGB12_MIPI) &&
            value <= static_cast<int>(PixelFormat::BGGR12_LSB));
}

// Formats whose texture holds raw samples that the texture program turns into colour from
// neighbouring texels (Bayer tiles, packed YUV). Filtering between texels would mix unrelated
// samples, so they are always drawn with nearest filtering.
constexpr bool is_decoded_by_texture_program(PixelFormat format) noexcept {
    return is_bayer(format) || format == PixelFormat::YUV422;
}

} // namespace zorgx
