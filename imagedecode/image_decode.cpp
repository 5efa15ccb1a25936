// Picks a still-image decoder by the file's first bytes and reads files whole into memory for it;
// also the size limit check and the user's error texts shared by the decoders.

#include "imagedecode/image_decode.h"

#include "imagedecode/decoders.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/regular_file.h"

namespace imagedecode {

namespace detail {

// The image stays empty with width and height zero. Decoders return this value directly.
decode_result fail(failure error, std::string reason) {
    decode_result result;
    result.error = error;
    result.reason = std::move(reason);
    return result;
}

bool refuse_size(std::uint64_t width, std::uint64_t height, const decode_limits& limits,
                 decode_result& result) {
    // Both factors are at most 32 bits wide in every header, so the product cannot wrap.
    if (width <= 0xffffffffu && height <= 0xffffffffu && width * height <= limits.max_pixels) {
        return false;
    }
    // Example: 70000x5000 is 350,000,000 pixels, above the default 2^28 (268,435,456), so the
    // result becomes too_large with reason "70000x5000". A side wider than 32 bits is refused
    // without multiplying.
    result = fail(failure::too_large, std::to_string(width) + "x" + std::to_string(height));
    return true;
}

rgba_image make_image(std::uint32_t width, std::uint32_t height) {
    rgba_image image;
    image.width = width;
    image.height = height;
    // The width is widened to size_t before the multiplication. resize sets every byte to zero
    // before a decoder writes into it.
    image.pixels.resize(static_cast<std::size_t>(width) * height * 4u);
    return image;
}

} // namespace detail

namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view magic) {
    // The size test comes first, so memcmp never reads past a file shorter than the magic.
    return bytes.size() >= magic.size() &&
           std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

} // namespace

decode_result decode_memory(std::span<const std::uint8_t> bytes, const decode_limits& limits) {
    if (bytes.empty()) {
        // Caught here so no decoder sees zero bytes. decode_png and decode_pnm rely on their magic
        // having matched, which guarantees at least 8 and 2 bytes.
        return detail::fail(failure::empty);
    }
    decode_result result;
    if (starts_with(bytes, "\x89PNG\r\n\x1a\n")) {
        result = detail::decode_png(bytes, limits);
    } else if (starts_with(bytes, "\xff\xd8")) {
        result = detail::decode_jpeg(bytes, limits);
    } else if (starts_with(bytes, "P5") || starts_with(bytes, "P6")) {
        result = detail::decode_pnm(bytes, limits);
    } else {
        // Every file not recognised by its first bytes goes to the stb decoder.
        result = detail::decode_stb(bytes, limits);
    }
    // Whatever the decoder, an ok result from here always holds at least one pixel.
    if (result.ok() && (result.image.width == 0 || result.image.height == 0)) {
        return detail::fail(failure::undecodable, "no pixels");
    }
    return result;
}

decode_result decode_file(const std::filesystem::path& file, const decode_limits& limits) {
    const zorgx::file_read read = zorgx::read_regular_file(
        file, static_cast<std::size_t>(std::min<std::uint64_t>(limits.max_file_bytes, SIZE_MAX)));
    switch (read.status) {
    case zorgx::file_read::result::ok:
        break;
    case zorgx::file_read::result::not_regular:
        return detail::fail(failure::not_a_file);
    case zorgx::file_read::result::cannot_open:
        // A missing path, or a path through something that is not a folder, counts as not found
        // and carries no system text. Every other open error carries strerror's text.
        return read.error == ENOENT || read.error == ENOTDIR
                   ? detail::fail(failure::not_found)
                   : detail::fail(failure::cannot_open, std::strerror(read.error));
    case zorgx::file_read::result::too_large:
        return detail::fail(failure::file_too_large, std::to_string(limits.max_file_bytes));
    case zorgx::file_read::result::read_error:
        return detail::fail(failure::read_error, std::strerror(read.error));
    }
    // The bytes that were read are viewed as unsigned, without a copy.
    return decode_memory(
        std::span(reinterpret_cast<const std::uint8_t*>(read.bytes.data()), read.bytes.size()),
        limits);
}

std::string error_text(const decode_result& result, const std::filesystem::path& file) {
    const std::string name = "\"" + file.string() + "\"";
    switch (result.error) {
    case failure::none:
        return {};
    case failure::not_found:
        return "File does not exist. (" + name + ")";
    case failure::not_a_file:
        return "Cannot open " + name + ": it is not a regular file.";
    case failure::cannot_open:
        return "Cannot open file " + name + ": " + result.reason;
    case failure::read_error:
        return "Cannot read file " + name + ": " + result.reason;
    case failure::empty:
        return "Image file " + name + " is empty.";
    case failure::truncated:
        // A truncated result with no reason comes from a decoder that produced pixels although the
        // data was cut.
        if (result.reason.empty()) {
            return "Image file " + name + " is truncated.";
        }
        return "Cannot decode image file " + name + ": " + result.reason +
               "; the file is truncated.";
    case failure::undecodable:
        return "Cannot decode image file " + name + ": " +
               (result.reason.empty() ? std::string("unknown format") : result.reason) + ".";
    case failure::too_large:
        return "Image file " + name + " is too large (" + result.reason + ").";
    case failure::file_too_large:
        return "Cannot open " + name + ": it holds more than " + result.reason + " bytes.";
    }
    // Reached only for a value outside the enumeration.
    return {};
}

} // namespace imagedecode
