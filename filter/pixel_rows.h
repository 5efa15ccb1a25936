#pragma once

// Line addressing and 16-bit sample access shared by the kernels of the live filters.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imagesource/image_descriptor.h"

// Row addressing shared by the kernels of this folder.
namespace filter::rows {

// Line y in memory order.
inline const std::uint8_t* in(const zor_imagesource::image_descriptor& d, std::uint32_t y) {
    return d.data + static_cast<std::size_t>(y) * d.pitch;
}

// Picture line y: counted from the last line in memory when the frame is bottom-up.
inline const std::uint8_t* picture(const zor_imagesource::image_descriptor& d, std::uint32_t y) {
    return d.bottom_up ? in(d, d.height - 1 - y) : in(d, y);
}

// Writable line y in memory order. Destination descriptors point at pixels the caller owns
// and hands over for writing.
inline std::uint8_t* out(const zor_imagesource::image_descriptor& d, std::uint32_t y) {
    return const_cast<std::uint8_t*>(d.data) + static_cast<std::size_t>(y) * d.pitch;
}

// 16-bit samples are little-endian, as is every processor this runs on (x86-64).
inline std::uint16_t load16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store16(std::uint8_t* p, std::uint16_t v) {
    std::memcpy(p, &v, sizeof v);
}

} // namespace filter::rows
