// Binary PGM ("P5") and PPM ("P6"), 8 or 16 bits a sample (16-bit samples big-endian), each
// sample scaled from 0..maxval to 0..255.

#include "imagedecode/decoders.h"

#include <cctype>

namespace imagedecode::detail {

namespace {

// Reads the text header from the start of the bytes. pos_ ends where the samples begin.
class header_reader {
public:
    explicit header_reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Skips white space and "#" comments, then reads a decimal number of at most max.
    bool number(std::uint32_t max, std::uint32_t& value) {
        skip_space();
        if (pos_ >= bytes_.size() || !std::isdigit(bytes_[pos_])) {
            return false;
        }
        // The number is accumulated in 64 bits and refused as soon as it passes max, so it cannot
        // overflow. With max 65535, "70000" fails at its fifth digit.
        std::uint64_t v = 0;
        while (pos_ < bytes_.size() && std::isdigit(bytes_[pos_])) {
            v = v * 10 + (bytes_[pos_++] - '0');
            if (v > max) {
                return false;
            }
        }
        value = static_cast<std::uint32_t>(v);
        return true;
    }

    // The single white-space character between the header and the samples.
    bool end_of_header() {
        // Exactly one white-space byte is taken, so a first sample byte that looks like white
        // space is not consumed.
        if (pos_ >= bytes_.size() || !std::isspace(bytes_[pos_])) {
            return false;
        }
        ++pos_;
        return true;
    }

    bool at_end() const { return pos_ >= bytes_.size(); }
    std::size_t position() const { return pos_; }
    // The skip is not bounded. It is used only for the two magic bytes that decode_memory already
    // matched.
    void skip(std::size_t n) { pos_ += n; }

private:
    void skip_space() {
        while (pos_ < bytes_.size()) {
            if (bytes_[pos_] == '#') {
                // A comment runs to the end of its line. The line break is then skipped as white
                // space.
                while (pos_ < bytes_.size() && bytes_[pos_] != '\n' && bytes_[pos_] != '\r') {
                    ++pos_;
                }
            } else if (std::isspace(bytes_[pos_])) {
                ++pos_;
            } else {
                break;
            }
        }
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

} // namespace

decode_result decode_pnm(std::span<const std::uint8_t> bytes, const decode_limits& limits) {
    // bytes[1] exists because decode_memory matched "P5" or "P6". P5 has one grey channel and P6
    // has three.
    const unsigned channels = bytes[1] == '5' ? 1 : 3;
    header_reader header(bytes);
    header.skip(2);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t maxval = 0;
    constexpr std::uint32_t max_dimension = 0x7fffffffu;
    if (!header.number(max_dimension, width) || !header.number(max_dimension, height) ||
        !header.number(65535, maxval) || !header.end_of_header()) {
        // A header that ran out of bytes is a cut file. Any other bad header is undecodable.
        return fail(header.at_end() ? failure::truncated : failure::undecodable, "bad PNM header");
    }
    // A maxval of zero is refused here because sample() divides by it.
    if (width == 0 || height == 0 || maxval == 0) {
        return fail(failure::undecodable, "bad PNM header");
    }
    decode_result result;
    if (refuse_size(width, height, limits, result)) {
        return result;
    }

    // Samples take two bytes only when maxval exceeds 255.
    const unsigned sample_bytes = maxval > 255 ? 2 : 1;
    const std::uint64_t pixels = std::uint64_t{width} * height;
    const std::uint64_t needed = pixels * channels * sample_bytes;
    const std::uint8_t* in = bytes.data() + header.position();
    // Bytes after the last sample are ignored.
    if (bytes.size() - header.position() < needed) {
        return fail(failure::truncated);
    }

    result.image = make_image(width, height);
    std::uint8_t* out = result.image.pixels.data();
    auto sample = [&](std::uint64_t index) -> std::uint8_t {
        const std::uint32_t v =
            sample_bytes == 2 ? (std::uint32_t{in[2 * index]} << 8) | in[2 * index + 1] : in[index];
        // Example: with maxval 15 and v = 8, (8 * 255 + 7) / 15 gives 136, rounded to the nearest
        // value. A v above maxval is clipped first, so 20 gives 255.
        const std::uint32_t clipped = v < maxval ? v : maxval;
        return static_cast<std::uint8_t>((clipped * 255u + maxval / 2) / maxval);
    };
    for (std::uint64_t i = 0; i < pixels; ++i) {
        if (channels == 1) {
            // A grey sample goes to red, green and blue alike. Alpha is always set to 255.
            out[4 * i + 0] = out[4 * i + 1] = out[4 * i + 2] = sample(i);
        } else {
            out[4 * i + 0] = sample(3 * i);
            out[4 * i + 1] = sample(3 * i + 1);
            out[4 * i + 2] = sample(3 * i + 2);
        }
        out[4 * i + 3] = 255;
    }
    return result;
}

} // namespace imagedecode::detail
