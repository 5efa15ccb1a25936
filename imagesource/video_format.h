#pragma once

// video_format, one format a source offers, and BinningSkippingDesc, one binning or skipping mode.

#include <cstdint>
#include <string>

#include "imagesource/image_type.h"

namespace zor_imagesource {

// One video format that a source offers.
struct video_format {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bytes_per_pixel = 0;
    image_type type = image_type::none;
    // Display and key text, "RGB32 (1920x1080)"; see make_video_format_name.
    std::string name;
};

// "{type name} ({width}x{height})", the name every video format carries.
std::string make_video_format_name(image_type type, std::uint32_t width, std::uint32_t height);

// One binning or skipping mode of a camera.
struct BinningSkippingDesc {
    std::uint32_t horizontal = 1; // 1 means none
    std::uint32_t vertical = 1;
    std::int32_t binning = 1; // non-zero: binning; 0: skipping

    // The mode's text as shown and stored: "Binning Disabled", "Skipping 2x Horizontal", ...
    std::string toString() const;
};

} // namespace zor_imagesource
