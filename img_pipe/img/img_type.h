#pragma once

// Image type and image view records of the plug-in and the kernel libraries. No record owns
// pixel memory; descriptors are copied freely and passed by value.

#include "img_pipe/img/fourcc.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace img {

struct dim {
    std::int32_t cx = 0;  // width in pixels
    std::int32_t cy = 0;  // height in pixels

    friend constexpr bool operator==(const dim&, const dim&) = default;
};

struct point {
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend constexpr bool operator==(const point&, const point&) = default;
};

// Two opposite corners, not necessarily ordered.
struct rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    friend constexpr bool operator==(const rect&, const rect&) = default;
};

struct img_type {
    fourcc type = fourcc::none;
    img::dim dim;
    std::uint32_t buffer_length = 0;  // bytes of the whole image

    friend constexpr bool operator==(const img_type&, const img_type&) = default;
};

struct img_plane {
    std::uint8_t* data = nullptr;  // first byte of line 0
    std::int32_t pitch = 0;        // signed bytes from one line to the next (negative: bottom-up)

    friend constexpr bool operator==(const img_plane&, const img_plane&) = default;
};

// Bits of img_descriptor::flags.
namespace desc_flags {
// The lines above the first line belong to the same image and may be read (every slice but the first).
inline constexpr std::uint32_t lines_above_valid = 0x1;
// The lines below the last line belong to the same image and may be read (every slice but the last).
inline constexpr std::uint32_t lines_below_valid = 0x2;
// The destination's orientation is handled: no further vertical flip is wanted.
inline constexpr std::uint32_t orientation_handled = 0x4;
// The pixels are read-only; stages copy before working in place.
inline constexpr std::uint32_t read_only = 0x8;
} // namespace desc_flags

// A view of one image or one slice of it. The img_type part comes first, so a descriptor can
// be passed wherever an img_type is asked for. Unused planes are all zero.
struct img_descriptor : img_type {
    std::uint32_t flags = 0;
    std::array<img_plane, 4> planes {};

    constexpr const img_type& get_type() const noexcept { return *this; }

    friend constexpr bool operator==(const img_descriptor&, const img_descriptor&) = default;
};

// Start of line y of a plane, computed in pointer width (never wraps at 32 bits).
constexpr std::uint8_t* line_ptr(const img_plane& plane, std::int64_t y) noexcept
{
    return plane.data + static_cast<std::ptrdiff_t>(y) * plane.pitch;
}

template <class T>
T* line_ptr_as(const img_plane& plane, std::int64_t y) noexcept
{
    return reinterpret_cast<T*>(line_ptr(plane, y));
}

// Bytes of one line of a single-plane code: floor(width * bits / 8), in 64 bits.
constexpr std::int64_t calc_line_bytes(fourcc fcc, std::int64_t width) noexcept
{
    return width * get_bits_per_pixel(fcc) / 8;
}

// Byte length of a tightly packed image, computed in 64 bits; 0 for an unknown code or a
// negative size.
constexpr std::uint64_t calc_img_size_64(fourcc fcc, dim d) noexcept
{
    if (d.cx < 0 || d.cy < 0) {
        return 0;
    }
    const std::uint64_t px = static_cast<std::uint64_t>(d.cx) * static_cast<std::uint64_t>(d.cy);
    switch (fcc) {
    case fourcc::I420:
    case fourcc::YV12:
    case fourcc::NV12:
        return px + 2 * (px / 4);
    case fourcc::YU8p:
        return 3 * px;
    case fourcc::YUGp:
        return 6 * px;
    case fourcc::YUfp:
        return 12 * px;
    case fourcc::ADp1:
        return 4 * px;
    case fourcc::ADp2:
        return 8 * px;
    default:
        return static_cast<std::uint64_t>(d.cy) * static_cast<std::uint64_t>(calc_line_bytes(fcc, d.cx));
    }
}

// True when an image of this code and size can be described: its byte length fits the 32-bit
// buffer_length and every line length fits a 32-bit pitch.
constexpr bool fits_img_type(fourcc fcc, dim d) noexcept
{
    if (d.cx < 0 || d.cy < 0) {
        return false;
    }
    constexpr auto max_pitch = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max());
    for (const auto& plane : get_plane_layout(fcc)) {
        if (plane.used() && static_cast<std::int64_t>(d.cx) * plane.bits_per_pixel / 8 + 1 > max_pitch) {
            return false;
        }
    }
    return calc_img_size_64(fcc, d) <= std::numeric_limits<std::uint32_t>::max();
}

// Byte length of a tightly packed image of a code and size. An image too large for the 32-bit
// length (or a negative size, or an unknown code) gives 0: such a type is refused, never wrapped.
constexpr std::uint32_t calc_img_size(fourcc fcc, dim d) noexcept
{
    return fits_img_type(fcc, d) ? static_cast<std::uint32_t>(calc_img_size_64(fcc, d)) : 0u;
}

constexpr img_type make_img_type(fourcc fcc, dim d) noexcept
{
    return img_type { fcc, d, calc_img_size(fcc, d) };
}

} // namespace img
