#pragma once

// image_descriptor, the non-owning view of one frame that sources hand to their consumers.

#include <cstdint>

#include "imagesource/image_type.h"

namespace zor_imagesource {

// Non-owning view of one frame. It is valid only during the call that hands it out; a consumer
// that keeps pixels beyond that call copies them.
struct image_descriptor {
    image_type type = image_type::none;
    std::uint32_t width = 0;  // pixels per line
    std::uint32_t height = 0; // lines
    std::uint32_t pitch = 0;  // bytes from one line to the next in memory
    // false: picture line y starts at data + y * pitch.
    // true:  picture line y starts at data + (height - 1 - y) * pitch.
    bool bottom_up = false;
    const std::uint8_t* data = nullptr;
};

} // namespace zor_imagesource
