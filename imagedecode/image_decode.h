#pragma once

// Still-image decoding for everything in the program that opens a picture file: the still-image
// source and the toolkit's images. A file or a block of memory becomes a four-channel picture
// (red, green, blue, alpha), or a failure with its reason.
//
// PNG and JPEG go to libpng and libjpeg-turbo, binary PGM/PPM to a reader of our own, the other
// formats (BMP, TGA, GIF, PSD, HDR, PIC) to stb_image after their headers were checked. Every
// decoder works on bytes held in memory and stops at their end; a picture larger than the limit
// is refused before its pixels are allocated.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace imagedecode {

// Four bytes a pixel (red, green, blue, alpha), lines top first, each 4 * width bytes.
struct rgba_image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

enum class failure {
    none,
    not_found,      // nothing at the path
    not_a_file,     // a folder, FIFO, device or socket: never read
    cannot_open,    // reason: the system's text
    read_error,     // reason: the system's text
    empty,          // no bytes at all
    truncated,      // the data ends early; reason: the decoder's words, or empty when it decoded
    undecodable,    // reason: the decoder's words, empty for an unknown format
    too_large,      // reason: "<width>x<height>"
    file_too_large, // more bytes than max_file_bytes (reason: that bound); never read whole
};

struct decode_result {
    rgba_image image;
    failure error = failure::none;
    std::string reason;

    bool ok() const noexcept { return error == failure::none; }
};

struct decode_limits {
    // Largest width times height accepted (1 GiB of RGBA pixels by default).
    std::uint64_t max_pixels = std::uint64_t{1} << 28;
    // Largest picture file read: as large as the largest picture accepted, uncompressed at four
    // bytes a pixel. Real picture files stay far below it; a file that has no end (a file of
    // /proc such as /proc/self/pagemap) or a huge sparse file stops here.
    std::uint64_t max_file_bytes = std::uint64_t{1} << 30;
};

decode_result decode_memory(std::span<const std::uint8_t> bytes, const decode_limits& limits = {});
decode_result decode_file(const std::filesystem::path& file, const decode_limits& limits = {});

// The user's text for a failed result, naming the file, for example
// Cannot decode image file "a.png": bad IHDR len; the file is truncated.
std::string error_text(const decode_result& result, const std::filesystem::path& file);

} // namespace imagedecode
