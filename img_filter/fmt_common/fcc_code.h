#pragma once

// Small helpers the format kernels use to name and compare pixel-format codes.

#include "img/img_type.h"

#include <cstdint>

// The helpers have internal linkage (anonymous namespace), so the copies compiled into the
// instruction-set files with their own flags are never merged with the portable ones.
namespace img_filter::fmt {
namespace {

// The 32-bit code of four characters, the first character in the lowest byte.
constexpr uint32_t fcc(const char (&s)[5]) noexcept {
    return uint32_t(uint8_t(s[0])) | (uint32_t(uint8_t(s[1])) << 8) |
           (uint32_t(uint8_t(s[2])) << 16) | (uint32_t(uint8_t(s[3])) << 24);
}

inline uint32_t code(const img::img_type& t) noexcept {
    return static_cast<uint32_t>(t.type);
}
inline uint32_t code(const img::img_descriptor& d) noexcept {
    return static_cast<uint32_t>(d.type);
}

inline bool same_size(const img::img_type& a, const img::img_type& b) noexcept {
    return a.dim.cx == b.dim.cx && a.dim.cy == b.dim.cy;
}

// Line y of plane p.
template <typename T = uint8_t>
inline T* line_ptr(const img::img_descriptor& d, int y, int plane = 0) noexcept {
    return reinterpret_cast<T*>(
        static_cast<uint8_t*>(const_cast<void*>(static_cast<const void*>(d.planes[plane].data))) +
        ptrdiff_t(y) * d.planes[plane].pitch);
}

// Turns the view upside down: every used plane starts at its last line and walks upwards.
// Planes 1 and 2 are only moved when they carry data (planar formats).
inline img::img_descriptor flip_vertical(img::img_descriptor d) noexcept {
    if (d.dim.cy <= 0) {
        return d;
    }
    for (auto& pl : d.planes) {
        if (pl.data == nullptr) {
            continue;
        }
        pl.data = reinterpret_cast<decltype(pl.data)>(reinterpret_cast<uint8_t*>(pl.data) +
                                                      ptrdiff_t(d.dim.cy - 1) * pl.pitch);
        pl.pitch = -pl.pitch;
    }
    return d;
}

} // namespace
} // namespace img_filter::fmt
