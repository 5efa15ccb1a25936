// pixel_colour: one pixel of a frame of any delivered type as red, green, blue and alpha bytes.

#include "controllers/pixel_colour.h"

#include <algorithm>
#include <cstring>

#include "imageutil/image.h"

namespace app {

using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;

namespace {

// Returns the byte at offset 1, the most significant byte of a little-endian sample, so 16-bit
// values drop their low byte: a sample stored as 34 12 gives 0x12.
std::uint8_t high_byte(const std::uint8_t* sample) {
    return sample[1]; // 16-bit samples are little-endian
}

// Copying through memcpy puts b0 at the lowest address of the result whatever the host's byte
// order.
std::uint32_t pack(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    const std::uint8_t bytes[4] = {b0, b1, b2, b3};
    std::uint32_t colour = 0;
    std::memcpy(&colour, bytes, sizeof colour);
    return colour;
}

} // namespace

std::uint32_t pixel_colour(const image_descriptor& image, int x, int y) {
    const std::uint32_t bpp = ImageUtil::bytes_per_pixel(image.type);
    if (bpp == 0 || !image.data || image.width == 0 || image.height == 0) {
        return 0;
    }

    // The check above guarantees width and height of at least 1, so the clamp range is never
    // empty: x = -5 gives column 0, x = width + 3 gives width - 1.
    const auto column = static_cast<std::uint32_t>(std::clamp(x, 0, int(image.width) - 1));
    auto row = static_cast<std::uint32_t>(std::clamp(y, 0, int(image.height) - 1));
    // Flips the row for bottom-up images, except RGB24, which is read as stored: with height 480,
    // y = 0 reads row 479.
    if (image.bottom_up && image.type != image_type::RGB24) {
        row = image.height - 1 - row;
    }
    const std::uint8_t* line = image.data + static_cast<std::size_t>(row) * image.pitch;
    const std::uint8_t* pixel = line + static_cast<std::size_t>(column) * bpp;

    switch (image.type) {
    case image_type::RGB32:
        // RGB32 stores blue, green, red, alpha, reordered here to red, green, blue, alpha.
        return pack(pixel[2], pixel[1], pixel[0], pixel[3]);
    case image_type::RGB24:
        return pack(pixel[2], pixel[1], pixel[0], 0);
    case image_type::RGB64:
        // The 16-bit channels lie at byte offsets 0, 2 and 4 as blue, green, red.
        return pack(high_byte(pixel + 4), high_byte(pixel + 2), high_byte(pixel), 0);
    case image_type::MONO8:
    case image_type::RGGB8:
    case image_type::GRBG8:
    case image_type::GBRG8:
    case image_type::BGGR8:
        return pack(pixel[0], pixel[0], pixel[0], 0);
    case image_type::MONO16:
    case image_type::RGGB16:
    case image_type::GRBG16:
    case image_type::GBRG16:
    case image_type::BGGR16:
        return pack(high_byte(pixel), high_byte(pixel), high_byte(pixel), 0);
    case image_type::YUV422: {
        // Each 4-byte group holds two pixels that share pair[1] and pair[3]; the first byte comes
        // from pair[0] for even columns and pair[2] for odd ones. Column 5 reads the group at byte
        // 8 and its pair[2].
        const std::uint8_t* pair = line + static_cast<std::size_t>(column / 2) * 4;
        std::uint8_t rgba[4];
        ImageUtil::yuv_to_rgba(column % 2 == 0 ? pair[0] : pair[2], pair[1], pair[3], rgba);
        return pack(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    default:
        return 0;
    }
}

} // namespace app
