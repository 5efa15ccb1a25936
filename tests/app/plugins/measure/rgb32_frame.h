#pragma once

// A test frame for the edge analysis: RGB32 of one grey level, with a band of columns in another.

#include "imagesource/image_descriptor.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Every byte `fill`, the colour bytes of columns [from, to) `value` (alpha stays `fill`).
struct Rgb32ColumnsFrame {
    Rgb32ColumnsFrame(int width_, int height_, std::uint8_t fill, int from, int to,
                      std::uint8_t value)
        : width(width_), height(height_) {
        pixels.assign(static_cast<std::size_t>(width) * height * 4, fill);
        for (int y = 0; y < height; ++y) {
            for (int x = std::max(from, 0); x < std::min(to, width); ++x) {
                for (int k = 0; k < 3; ++k) {
                    pixels[(static_cast<std::size_t>(y) * width + x) * 4 + k] = value;
                }
            }
        }
    }
    zor_imagesource::image_descriptor descriptor() const {
        zor_imagesource::image_descriptor d;
        d.type = zor_imagesource::image_type::RGB32;
        d.width = static_cast<std::uint32_t>(width);
        d.height = static_cast<std::uint32_t>(height);
        d.pitch = static_cast<std::uint32_t>(width * 4);
        d.data = pixels.data();
        return d;
    }
    int width;
    int height;
    std::vector<std::uint8_t> pixels;
};
