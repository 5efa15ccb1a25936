#include "zorgx/image_file.h"

#include <cstring>
#include <utility>

// The decoder is private to this file; other users of stb_image keep their own copy.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace zorgx {

DecodedImage decode_image_file_bgra(const std::filesystem::path& path) {
    DecodedImage result;
    int width = 0;
    int height = 0;
    int components = 0;
    stbi_uc* data = stbi_load(path.c_str(), &width, &height, &components, 4);
    if (!data)
        return result;
    const std::size_t bytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    result.pixels.assign(data, data + bytes);
    stbi_image_free(data);
    // stb_image gives red, green, blue, alpha; images of the graphics layer are blue first.
    for (std::size_t i = 0; i < bytes; i += 4)
        std::swap(result.pixels[i], result.pixels[i + 2]);
    result.width = width;
    result.height = height;
    return result;
}

} // namespace zorgx
