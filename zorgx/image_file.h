#pragma once

// decode_image_file_bgra: an image file decoded into blue-first pixels for the drawing layer.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace zorgx {

// A decoded image file: width x height pixels of four bytes blue, green, red, alpha, top line
// first, no padding. Empty pixels when the file could not be read or decoded.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Decodes a PNG, JPEG, BMP, TGA, PGM/PPM (or other supported) file through the one still-image
// decoder; files without alpha get 255. A failure is logged with its reason.
DecodedImage decode_image_file_bgra(const std::filesystem::path& path);

} // namespace zorgx
