#pragma once

// Image type and image view records of the plug-in and the kernel libraries. No record owns
// pixel memory; descriptors are copied freely and passed by value.

#include "img/fourcc.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace img {

struct dim {
    std::int32_t cx = 0; // width in pixels
    std::int32_t cy = 0; // height in pixels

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
    std::uint32_t buffer_length = 0; // bytes of the whole image

    friend constexpr bool operator==(const img_type&, const img_type&) = default;
};

struct img_plane {
    std::uint8_t* data = nullptr; // first byte of line 0
    std::int32_t pitch = 0;       // signed bytes from one line to the next (negative: bottom-up)

    friend constexpr bool operator==(const img_plane&, const img_plane&) = default;
};

// Bits of img_descriptor::flags.
namespace desc_flags {
// The lines above the first line belong to the same image and may be read (every slice but the
// first).
inline constexpr std::uint32_t lines_above_valid = 0x1;
// The lines below the last line belong to the same image and may be read (every slice but the
// last).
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
    std::array<img_plane, 4> planes{};

    constexpr const img_type& get_type() const noexcept { return *this; }

    friend constexpr bool operator==(const img_descriptor&, const img_descriptor&) = default;
};

// Start of line y of a plane, computed in pointer width (never wraps at 32 bits).
constexpr std::uint8_t* line_ptr(const img_plane& plane, std::int64_t y) noexcept {
    return plane.data + static_cast<std::ptrdiff_t>(y) * plane.pitch;
}

template <class T>
T* line_ptr_as(const img_plane& plane, std::int64_t y) noexcept {
    return reinterpret_cast<T*>(line_ptr(plane, y));
}

// Bytes of one line of a single-plane code: floor(width * bits / 8), in 64 bits.
constexpr std::int64_t calc_line_bytes(fourcc fcc, std::int64_t width) noexcept {
    return width * get_bits_per_pixel(fcc) / 8;
}

// Where the planes of an image lie in one contiguous buffer: byte offset and pitch of each used
// plane, and the buffer's length, all in 64 bits.
struct linear_plane {
    std::int64_t offset = 0;
    std::int64_t pitch = 0;
};

struct linear_layout {
    std::array<linear_plane, 4> planes{};
    std::uint64_t size = 0;
};

// "I420", "YV12" and "NV12" follow GStreamer's layout of raw video, so that a buffer negotiated
// for such caps holds exactly this image: every pitch a multiple of 4, the luma plane as high as
// the height rounded up to even, chroma planes of half that height. The other planar codes are
// packed tightly, plane after plane; single-plane codes are floor(width * bits / 8) per line.
// A negative size or an unknown code gives the all-zero layout.
constexpr linear_layout calc_linear_layout(fourcc fcc, dim d) noexcept {
    linear_layout layout;
    if (d.cx < 0 || d.cy < 0) {
        return layout;
    }
    const std::int64_t w = d.cx;
    const std::int64_t h = d.cy;
    const auto round_up_2 = [](std::int64_t v) { return (v + 1) & ~std::int64_t{1}; };
    const auto round_up_4 = [](std::int64_t v) { return (v + 3) & ~std::int64_t{3}; };
    switch (fcc) {
    case fourcc::I420:
    case fourcc::YV12: {
        const std::int64_t luma_pitch = round_up_4(w);
        const std::int64_t chroma_pitch = round_up_4(round_up_2(w) / 2);
        const std::int64_t chroma_lines = round_up_2(h) / 2;
        layout.planes[0] = {0, luma_pitch};
        layout.planes[1] = {luma_pitch * round_up_2(h), chroma_pitch};
        layout.planes[2] = {layout.planes[1].offset + chroma_pitch * chroma_lines, chroma_pitch};
        layout.size =
            static_cast<std::uint64_t>(layout.planes[2].offset + chroma_pitch * chroma_lines);
        return layout;
    }
    case fourcc::NV12: {
        const std::int64_t pitch = round_up_4(w);
        layout.planes[0] = {0, pitch};
        layout.planes[1] = {pitch * round_up_2(h), pitch};
        layout.size =
            static_cast<std::uint64_t>(layout.planes[1].offset + pitch * (round_up_2(h) / 2));
        return layout;
    }
    default:
        break;
    }
    if (get_plane_count(fcc) == 1) {
        layout.planes[0] = {0, calc_line_bytes(fcc, w)};
        layout.size =
            static_cast<std::uint64_t>(h) * static_cast<std::uint64_t>(layout.planes[0].pitch);
        return layout;
    }
    std::int64_t running = 0;
    const auto planes = get_plane_layout(fcc);
    for (std::size_t i = 0; i < planes.size() && planes[i].used(); ++i) {
        layout.planes[i] = {running, calc_plane_line_bytes(planes[i], w)};
        running += layout.planes[i].pitch * calc_plane_lines(planes[i], h);
    }
    layout.size = static_cast<std::uint64_t>(running);
    return layout;
}

// Byte length of an image in one contiguous buffer (see calc_linear_layout), computed in 64 bits;
// 0 for an unknown code or a negative size.
constexpr std::uint64_t calc_img_size_64(fourcc fcc, dim d) noexcept {
    return calc_linear_layout(fcc, d).size;
}

// True when an image of this code and size can be described: its byte length fits the 32-bit
// buffer_length and every line length fits a 32-bit pitch.
constexpr bool fits_img_type(fourcc fcc, dim d) noexcept {
    if (d.cx < 0 || d.cy < 0) {
        return false;
    }
    constexpr auto max_pitch = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max());
    for (const auto& plane : get_plane_layout(fcc)) {
        // Padding to a multiple of 4 adds at most 3 bytes.
        if (plane.used() &&
            static_cast<std::int64_t>(d.cx) * plane.bits_per_pixel / 8 + 4 > max_pitch) {
            return false;
        }
    }
    return calc_img_size_64(fcc, d) <= std::numeric_limits<std::uint32_t>::max();
}

// Byte length of a tightly packed image of a code and size. An image too large for the 32-bit
// length (or a negative size, or an unknown code) gives 0: such a type is refused, never wrapped.
constexpr std::uint32_t calc_img_size(fourcc fcc, dim d) noexcept {
    return fits_img_type(fcc, d) ? static_cast<std::uint32_t>(calc_img_size_64(fcc, d)) : 0u;
}

constexpr img_type make_img_type(fourcc fcc, dim d) noexcept {
    return img_type{fcc, d, calc_img_size(fcc, d)};
}

} // namespace img
