#pragma once

// Bayer mosaics for the texture-program tests and the stream element's own demosaic of them as
// the reference: the edge-directed kernel for 8-bit mosaics (the element's path to BGRx) and the
// matrix kernel for 16-bit ones (its path to 64-bit RGB). Needs the plug-in's kernels; include
// it only where CALIQO_HAVE_IMG_FILTER is defined.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

#include "base/pixel_format.h"
#include "img/fourcc.h"
#include "img/img_type.h"
#include "img_filter/demosaic_edge/by_edge.h"
#include "img_filter/demosaic_mtx/by_matrix.h"

namespace bayer_fixture {

using Rgb = std::array<int, 3>;
// The colour of the picture at a pixel, 0 to 255 a channel.
using Picture = std::function<Rgb(int x, int y)>;

struct Order {
    zorgx::PixelFormat format8;
    zorgx::PixelFormat format16;
    img::fourcc code8;
    img::fourcc code16;
    int rx, ry; // the first red pixel
    const char* name;
};

inline const Order orders[] = {
    {zorgx::PixelFormat::RGGB8, zorgx::PixelFormat::RGGB16, img::fourcc::RGGB, img::fourcc::RG16, 0,
     0, "RGGB"},
    {zorgx::PixelFormat::GRBG8, zorgx::PixelFormat::GRBG16, img::fourcc::GRBG, img::fourcc::BA16, 1,
     0, "GRBG"},
    {zorgx::PixelFormat::GBRG8, zorgx::PixelFormat::GBRG16, img::fourcc::GBRG, img::fourcc::GB16, 0,
     1, "GBRG"},
    {zorgx::PixelFormat::BGGR8, zorgx::PixelFormat::BGGR16, img::fourcc::BA81, img::fourcc::BG16, 1,
     1, "BGGR"},
};

// The sensor's sample at (x, y): the picture's red, green or blue there, by the pixel's phase.
inline int sample(const Picture& picture, const Order& order, int x, int y) {
    const Rgb c = picture(x, y);
    const bool redColumn = ((x + order.rx) & 1) == 0;
    const bool redRow = ((y + order.ry) & 1) == 0;
    if (redColumn && redRow) {
        return c[0];
    }
    if (!redColumn && !redRow) {
        return c[2];
    }
    return c[1];
}

// Samples of a w x h mosaic, packed lines.
inline std::vector<int> samples(const Picture& picture, const Order& order, int w, int h) {
    std::vector<int> out(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            out[static_cast<std::size_t>(y) * w + x] = sample(picture, order, x, y);
        }
    }
    return out;
}

inline std::vector<std::uint8_t> bytes8(const std::vector<int>& samples) {
    return {samples.begin(), samples.end()};
}

// 16-bit samples (little endian) that span the whole range: v * 257.
inline std::vector<std::uint8_t> bytes16(const std::vector<int>& samples) {
    std::vector<std::uint8_t> out(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto v = static_cast<std::uint16_t>(samples[i] * 257);
        std::memcpy(&out[i * 2], &v, 2);
    }
    return out;
}

// The element's demosaic of an 8-bit mosaic (edge-directed, to B, G, R, A), as red, green, blue.
inline std::vector<Rgb> element_demosaic8(const std::vector<std::uint8_t>& raw, const Order& order,
                                          int w, int h) {
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(w) * h * 4);
    img::img_descriptor src{};
    src.type = order.code8;
    src.dim = {w, h};
    src.buffer_length = static_cast<std::uint32_t>(raw.size());
    src.planes[0] = {const_cast<std::uint8_t*>(raw.data()), w};
    img::img_descriptor dst{};
    dst.type = img::fourcc::BGR4;
    dst.dim = {w, h};
    dst.buffer_length = static_cast<std::uint32_t>(bgra.size());
    dst.flags = img::desc_flags::orientation_handled;
    dst.planes[0] = {bgra.data(), w * 4};
    const auto kernel = img_filter::transform::by_edge::get_transform_by8_to_dst_c(dst, src);
    if (!kernel) {
        throw std::logic_error("no edge demosaic for this mosaic");
    }
    kernel(dst, src, img_filter::transform::by_edge::options{});
    std::vector<Rgb> out;
    for (std::size_t i = 0; i < bgra.size(); i += 4) {
        out.push_back({bgra[i + 2], bgra[i + 1], bgra[i]});
    }
    return out;
}

// The element's demosaic of a 16-bit mosaic (matrix, to 16-bit B, G, R, A), as red, green, blue
// scaled to 0 to 255.
inline std::vector<Rgb> element_demosaic16(const std::vector<std::uint8_t>& raw, const Order& order,
                                           int w, int h) {
    std::vector<std::uint16_t> bgra(static_cast<std::size_t>(w) * h * 4);
    img::img_descriptor src{};
    src.type = order.code16;
    src.dim = {w, h};
    src.buffer_length = static_cast<std::uint32_t>(raw.size());
    src.planes[0] = {const_cast<std::uint8_t*>(raw.data()), w * 2};
    img::img_descriptor dst{};
    dst.type = img::fourcc::RGB6;
    dst.dim = {w, h};
    dst.buffer_length = static_cast<std::uint32_t>(bgra.size() * 2);
    dst.flags = img::desc_flags::orientation_handled;
    dst.planes[0] = {reinterpret_cast<std::uint8_t*>(bgra.data()), w * 8};
    const auto kernel = img_filter::transform::by_matrix::get_transform_bayer_to_dst_c(dst, src);
    if (!kernel) {
        throw std::logic_error("no matrix demosaic for this mosaic");
    }
    kernel(dst, src, img_filter::transform::by_matrix::by_alg_options{});
    auto to8 = [](std::uint16_t v) { return (v + 128) / 257; };
    std::vector<Rgb> out;
    for (std::size_t i = 0; i < bgra.size(); i += 4) {
        out.push_back({to8(bgra[i + 2]), to8(bgra[i + 1]), to8(bgra[i])});
    }
    return out;
}

} // namespace bayer_fixture
