// ImageUtil::Image's size-checked allocation and descriptor, the image type to pixel format
// mapping, and the single YUV sample conversion.

#include "imageutil/image.h"

#include "imageutil/yuv_inline.h"

#include <limits>
#include <stdexcept>
#include <string>

namespace ImageUtil {

namespace {

// Largest byte count a line or a whole image may take, so that the line length fits bytesPerLine's
// 32 bits.
constexpr std::uint64_t max_bytes = std::numeric_limits<std::uint32_t>::max();

} // namespace

Image::Image(unsigned int w, unsigned int h, zor_imagesource::image_type t)
    : width(w), height(h), bytesPerLine(0), type(t) {
    // Both sizes are computed in 64 bits so they cannot wrap before the check. For example, a
    // width of 100000 at 4 bytes per pixel gives 400000 bytes per line.
    const std::uint64_t line = static_cast<std::uint64_t>(w) * bytes_per_pixel(t);
    const std::uint64_t total = line * h;
    if (line > max_bytes || total > max_bytes) {
        throw std::overflow_error("ImageUtil::Image: " + std::to_string(w) + "x" +
                                  std::to_string(h) + " " + zor_imagesource::image_type_name(t) +
                                  " image needs " + std::to_string(total) +
                                  " bytes, more than the 4 GiB an image can hold.");
    }
    bytesPerLine = static_cast<std::uint32_t>(line);
    // A type whose bytes_per_pixel is 0 gives a line of 0 bytes and so an empty pixel vector.
    pixels.assign(static_cast<std::size_t>(total), 0);
}

zor_imagesource::image_descriptor Image::getDescriptor() const {
    zor_imagesource::image_descriptor frame;
    frame.type = type;
    frame.width = width;
    frame.height = height;
    frame.pitch = bytesPerLine;
    // The pixels are stored top line first with no padding, so the pitch equals bytesPerLine.
    frame.bottom_up = false;
    frame.data = pixels.data();
    return frame;
}

std::uint32_t Image::bytesPerPixel() const {
    return bytes_per_pixel(type);
}

zorgx::PixelFormat image_type_to_pixel_format(zor_imagesource::image_type type) {
    const auto value = static_cast<std::uint32_t>(type);
    // Only values 1 to 14 are accepted; the cast relies on both enumerations using the same
    // numbers.
    if (value < 1 || value > 14) {
        throw std::runtime_error("Unknown image_type.");
    }
    return static_cast<zorgx::PixelFormat>(value);
}

zor_imagesource::image_type pixel_format_to_image_type(zorgx::PixelFormat format) {
    const auto value = static_cast<std::uint32_t>(format);
    if (value < 1 || value > 14) {
        throw std::runtime_error("Unknown zorgx::PixelFormat.");
    }
    return static_cast<zor_imagesource::image_type>(value);
}

// Out-of-line entry to the inline conversion in detail.
void yuv_to_rgba(unsigned char y, unsigned char u, unsigned char v, unsigned char* out) {
    detail::yuv_to_rgba(y, u, v, out);
}

} // namespace ImageUtil
