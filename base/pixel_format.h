#pragma once

// The pixel formats of images and pixel buffers, and the checks that group them.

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

// Bayer tiles of 8 or 16 bits per sample.
constexpr bool is_bayer(PixelFormat format) noexcept {
    const int value = static_cast<int>(format);
    return (value >= static_cast<int>(PixelFormat::RGGB8) &&
            value <= static_cast<int>(PixelFormat::BGGR8)) ||
           (value >= static_cast<int>(PixelFormat::RGGB16) &&
            value <= static_cast<int>(PixelFormat::BGGR16));
}

// Formats whose texture holds raw samples that the texture program turns into colour from
// neighbouring texels (Bayer tiles, packed YUV). Filtering between texels would mix unrelated
// samples, so they are always drawn with nearest filtering.
constexpr bool is_decoded_by_texture_program(PixelFormat format) noexcept {
    return is_bayer(format) || format == PixelFormat::YUV422;
}

} // namespace zorgx
