// pixel_colour, the colour of one pixel of a frame for the colour picker.
#pragma once

#include <cstdint>

#include "imagesource/image_descriptor.h"

namespace app {

// The colour of the pixel at x, y (clamped to the image; rows counted from the last line of a
// bottom-up image other than RGB24) as bytes red, green, blue, alpha from the lowest address.
// 16-bit samples give their high byte, Bayer samples their raw value as grey, YUV422 its RGB
// with alpha 255; 0 for an empty image or an unknown type.
std::uint32_t pixel_colour(const zor_imagesource::image_descriptor& image, int x, int y);

} // namespace app
