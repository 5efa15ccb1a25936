#pragma once

// ImageUtil::Image, an owning image of any image type, with bytes per pixel, the image type to
// pixel format mapping and a YUV sample conversion.

#include <cstdint>
#include <vector>

#include "base/pixel_format.h"
#include "imagesource/image_descriptor.h"
#include "imagesource/image_type.h"

namespace ImageUtil {

// Owning image of any image type: lines top first, no spare bytes at line ends. Made with
// std::make_shared and shared through std::shared_ptr; size and type never change, only the
// pixel bytes are rewritten.
class Image {
public:
    // Zero-filled image. A type outside 1 to 14 gives no pixel bytes. Throws std::overflow_error
    // when a line or the whole image would need more than 4 GiB - 1 bytes.
    Image(unsigned int width, unsigned int height, zor_imagesource::image_type type);

    // Non-owning view of the pixels, valid while the image lives.
    zor_imagesource::image_descriptor getDescriptor() const;
    std::uint32_t stride() const { return bytesPerLine; }
    std::uint32_t bytesPerPixel() const;

    std::vector<std::uint8_t> pixels;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t bytesPerLine;
    zor_imagesource::image_type type;
};

// Bytes per pixel of an image type; 0 for none and any value outside 1 to 14.
using zor_imagesource::bytes_per_pixel;

// Same number, other enumeration. Throw std::runtime_error "Unknown image_type." /
// "Unknown zorgx::PixelFormat." outside 1 to 14.
zorgx::PixelFormat image_type_to_pixel_format(zor_imagesource::image_type type);
zor_imagesource::image_type pixel_format_to_image_type(zorgx::PixelFormat format);

// One luma byte and its chroma bytes to red, green, blue, 255 at out[0..3].
void yuv_to_rgba(unsigned char y, unsigned char u, unsigned char v, unsigned char* out);

} // namespace ImageUtil
