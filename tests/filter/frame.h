/*
 * Builds small pixel buffers owned by a test and keeps an image_descriptor pointing into them, so
 * filters can run on real memory and the result can be read back byte by byte. The constructor
 * sizes the vector as pitch times height and points d.data at it. The copy constructor points
 * d.data at the copy's own bytes, and copy assignment is deleted. The accessors address pixels
 * through the pitch and d.type, and 16-bit words are read and written low byte first.
 */
#pragma once

// Small frames owned by a test, with descriptors onto them.

#include <cstdint>
#include <cstring>
#include <vector>

#include "filter/filter_base.h"
#include "imagesource/image_descriptor.h"

namespace filter_test {

using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;

// What a destination is filled with before a filter runs: a byte the filter did not write stays
// this.
constexpr std::uint8_t kFill = 0xAA;

struct Frame {
    Frame(image_type type, std::uint32_t width, std::uint32_t height, std::uint32_t pitch = 0,
          std::uint8_t fill = 0) {
        d.type = type;
        d.width = width;
        d.height = height;
        // A pitch of 0 means tightly packed lines. For example, RGB24 at width 5 gives 5 × 3 = 15
        // bytes per line.
        d.pitch = pitch ? pitch : width * filter::bytes_per_pixel(type);
        bytes.assign(static_cast<std::size_t>(d.pitch) * height, fill);
        // d.data must be re-pointed whenever bytes is replaced or reallocated; tests that reassign
        // bytes set it again themselves.
        d.data = bytes.data();
    }
    // Copies every descriptor field, including type and bottom_up, then aims data at this frame's
    // own vector instead of the source's.
    Frame(const Frame& other) : d(other.d), bytes(other.bytes) { d.data = bytes.data(); }
    Frame& operator=(const Frame&) = delete;

    std::uint8_t* line(std::uint32_t y) {
        return bytes.data() + static_cast<std::size_t>(y) * d.pitch;
    }
    std::uint8_t& at(std::uint32_t x, std::uint32_t y, std::uint32_t byte = 0) {
        // Uses the descriptor's current type, so changing d.type changes how x is scaled. byte is
        // the offset within the pixel.
        return line(y)[x * filter::bytes_per_pixel(d.type) + byte];
    }
    // index counts 16-bit channels, so the byte offset is 2 × index. For RGB64, index 2 reads
    // bytes 4 and 5 of the pixel.
    std::uint16_t word(std::uint32_t x, std::uint32_t y, std::uint32_t index = 0) {
        const std::uint8_t* p = &at(x, y, 2 * index);
        // Low byte first: p[0] = 0x34 and p[1] = 0x12 give 0x1234.
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
    void set_word(std::uint32_t x, std::uint32_t y, std::uint32_t index, std::uint16_t v) {
        std::uint8_t* p = &at(x, y, 2 * index);
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
    }
    // Deterministic pseudo-random content.
    void noise(std::uint32_t seed) {
        for (auto& b : bytes) {
            // Linear congruential step. The same seed always yields the same bytes, and every
            // byte, including line padding, is overwritten.
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<std::uint8_t>(seed >> 24);
        }
    }

    image_descriptor d;
    std::vector<std::uint8_t> bytes;
};

} // namespace filter_test
