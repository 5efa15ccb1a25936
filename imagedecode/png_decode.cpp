// PNG through libpng's simplified reading interface, after a walk over the chunks that finds a
// cut file and a picture beyond the size limit before anything is inflated.

#include "imagedecode/decoders.h"

#include <png.h>

#include <memory>

namespace imagedecode::detail {

namespace {

// Chunk lengths and the IHDR width and height are stored big-endian.
std::uint32_t read_be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

struct png_header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Walks signature and chunks up to IEND. Sets result on failure.
bool check_chunks(std::span<const std::uint8_t> bytes, png_header& header, decode_result& result) {
    // Precondition: decode_memory matched the 8-byte signature, so pos never exceeds bytes.size()
    // and the subtractions below cannot wrap. Each chunk is 4 length bytes, 4 type bytes, its data
    // and a 4-byte CRC; the CRCs are not checked here.
    constexpr std::size_t signature = 8;
    constexpr std::uint32_t max_length = 0x7fffffffu; // the format's own bound
    std::size_t pos = signature;
    bool first = true;
    for (;;) {
        if (bytes.size() - pos < 8) {
            result = fail(failure::truncated, "no IEND chunk");
            return false;
        }
        const std::uint32_t length = read_be32(bytes.data() + pos);
        const std::string_view type(reinterpret_cast<const char*>(bytes.data() + pos + 4), 4);
        if (length > max_length) {
            result = fail(failure::undecodable, "bad chunk length");
            return false;
        }
        if (first) {
            // IHDR must be the first chunk and hold exactly 13 data bytes.
            if (type != "IHDR" || length != 13) {
                result = fail(failure::undecodable, "bad IHDR chunk");
                return false;
            }
            // Width and height are read only when their bytes are present. Otherwise the cut test
            // below fails for this chunk.
            if (bytes.size() - pos >= 8 + 13) {
                header.width = read_be32(bytes.data() + pos + 8);
                header.height = read_be32(bytes.data() + pos + 12);
            }
            first = false;
        }
        // The comparison is done in 64 bits so that length + 4 cannot wrap. Example: an IHDR at
        // position 8 needs 8 + 13 + 4 = 25 bytes, and pos then moves to 33.
        if (bytes.size() - pos - 8 < std::uint64_t{length} + 4) {
            result = fail(failure::truncated, "the " + std::string(type) + " chunk is cut");
            return false;
        }
        pos += 8 + std::size_t{length} + 4;
        // Bytes after IEND are never looked at.
        if (type == "IEND") {
            return true;
        }
    }
}

// png_image_free releases libpng's state for the image. The png_image itself lives on the stack,
// and the guard runs this on every return.
struct image_releaser {
    void operator()(png_image* image) const { png_image_free(image); }
};

} // namespace

decode_result decode_png(std::span<const std::uint8_t> bytes, const decode_limits& limits) {
    decode_result result;
    png_header header;
    if (!check_chunks(bytes, header, result)) {
        return result;
    }
    if (header.width == 0 || header.height == 0) {
        return fail(failure::undecodable, "bad IHDR chunk");
    }
    // The size is refused from the header alone, before libpng allocates or inflates anything.
    if (refuse_size(header.width, header.height, limits, result)) {
        return result;
    }

    png_image image{};
    // libpng requires the version to be set before begin_read.
    image.version = PNG_IMAGE_VERSION;
    std::unique_ptr<png_image, image_releaser> guard(&image);
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        return fail(failure::undecodable, image.message);
    }
    // format is set after begin_read, which fills in the file's own format. finish_read then
    // writes four bytes per pixel.
    image.format = PNG_FORMAT_RGBA;
    // libpng must report the size that check_chunks measured, because that size was checked
    // against the limit.
    if (image.width != header.width || image.height != header.height) {
        return fail(failure::undecodable, "bad IHDR chunk");
    }

    result.image = make_image(image.width, image.height);
    if (!png_image_finish_read(&image, nullptr, result.image.pixels.data(),
                               static_cast<png_int_32>(image.width * 4u), nullptr)) {
        return fail(failure::undecodable, image.message);
    }
    return result;
}

} // namespace imagedecode::detail
