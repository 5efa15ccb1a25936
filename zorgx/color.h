#pragma once

// Color, the four-byte colour of the drawing layer with its 0xAARRGGBB integer form, and the
// conversions of float alpha and channel values to bytes.

#include <cstdint>

namespace zorgx {

// A colour of four bytes in the order red, green, blue, alpha. Settings and scripts store
// colours as 32-bit integers 0xAARRGGBB; fromInt and toInt convert both ways.
struct Color {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    std::uint8_t a = 255;

    constexpr Color() = default;
    constexpr Color(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                    std::uint8_t alpha = 255)
        : r(red), g(green), b(blue), a(alpha) {}

    // 0xAARRGGBB; negative ints are the same bits (opaque white is -1).
    static constexpr Color fromInt(std::uint32_t argb) {
        return {static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24)};
    }
    constexpr std::uint32_t toUInt() const {
        return (std::uint32_t{a} << 24) | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) |
               std::uint32_t{b};
    }
    constexpr std::int32_t toInt() const { return static_cast<std::int32_t>(toUInt()); }

    friend constexpr bool operator==(const Color&, const Color&) = default;
};

static_assert(sizeof(Color) == 4, "Color is four bytes r, g, b, a");

// A drawing alpha 0 to 1 as a byte: 255 from 1 up, 0 from 0 down (and for NaN), else truncated.
constexpr std::uint8_t alpha_byte(float alpha) {
    if (alpha >= 1.0f) {
        return 255;
    }
    if (alpha > 0.0f) {
        return static_cast<std::uint8_t>(alpha * 255.0f);
    }
    return 0;
}

// A colour channel 0 to 255 as a byte, clamped (NaN gives 0) and truncated.
constexpr std::uint8_t channel_byte(float value) {
    if (!(value > 0.0f)) {
        return 0;
    }
    return static_cast<std::uint8_t>(value < 255.0f ? value : 255.0f);
}

} // namespace zorgx
