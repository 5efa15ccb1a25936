// Reads an image file through the still-image decoder and reorders its pixels to blue first.

#include "zorgx/image_file.h"

#include <utility>

#include <spdlog/spdlog.h>

#include "imagedecode/image_decode.h"

namespace zorgx {

DecodedImage decode_image_file_bgra(const std::filesystem::path& path) {
    DecodedImage result;
    imagedecode::decode_result decoded = imagedecode::decode_file(path);
    if (!decoded.ok()) {
        spdlog::error("{}", imagedecode::error_text(decoded, path));
        return result;
    }
    result.pixels = std::move(decoded.image.pixels);
    // The decoder gives red, green, blue, alpha; images of the graphics layer are blue first.
    for (std::size_t i = 0; i + 3 < result.pixels.size(); i += 4) {
        std::swap(result.pixels[i], result.pixels[i + 2]);
    }
    result.width = static_cast<int>(decoded.image.width);
    result.height = static_cast<int>(decoded.image.height);
    return result;
}

} // namespace zorgx
