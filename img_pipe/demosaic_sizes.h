#pragma once

// Frames of any size for the demosaic stages.
//
// The demosaic kernels walk pixel pairs and line pairs and each has a smallest width and height
// it serves; the caps accept every size from one pixel on. A stage therefore demosaics the
// frame's even-sized core with the fastest kernel there is for it and gives the odd last column
// and line the pixels of their neighbours, as the kernels give their own border columns. A frame
// whose core no kernel serves (narrower than 8 columns or lower than 4 lines, say) is demosaiced
// in small tiles: each tile's mosaic is read around it with the frame's borders mirrored on
// samples of the same colour, demosaiced whole and its inside copied into the frame.

#include "img/img_type.h"

#include <array>
#include <cstdint>

namespace img_pipe::demosaic_sizes {

// The frame cut down to even width and height (same planes, pitches and flags).
img::img_descriptor even_core(const img::img_descriptor& image) noexcept;

// Once `core` (the even core's width and height) of the image is written: every plane's columns
// and lines beyond the core's take the core's last column and line. Subsampled chroma planes
// ("YV12") reach half the image's width and height rounded up, as GStreamer reads them.
void extend_from_core(const img::img_descriptor& image, img::dim core) noexcept;

// Walks a frame in tiles of at most tile_size x tile_size pixels. For each tile it fills a
// mosaic around it (two samples beyond every side, the frame mirrored at its borders so that
// every sample keeps its colour) and, once the caller has demosaiced that mosaic into
// tile_dst(), copies the tile's part of the result into the frame.
class tile_walk {
public:
    static constexpr int tile_size = 32;
    static constexpr int margin = 2;

    // dst: the oriented destination view (line t receives source line t); src: a Bayer mosaic
    // of one or two bytes a sample, of the destination's size.
    tile_walk(const img::img_descriptor& dst, const img::img_descriptor& src) noexcept;

    // False when the formats or sizes do not fit the tile buffers (nothing to walk).
    bool valid() const noexcept { return valid_; }
    // The types every tile's mosaic and result have (the same for all tiles of a frame).
    img::img_type tile_src_type() const noexcept { return tile_src_; }
    img::img_type tile_dst_type() const noexcept { return tile_dst_; }

    // Moves to the next tile and fills its mosaic; false after the last tile.
    bool next() noexcept;
    const img::img_descriptor& tile_src() const noexcept { return src_desc_; }
    const img::img_descriptor& tile_dst() const noexcept { return dst_desc_; }
    // Copies the current tile's part of tile_dst() into the frame.
    void store() const noexcept;

private:
    img::img_descriptor dst_;
    img::img_descriptor src_;
    img::img_type tile_src_{};
    img::img_type tile_dst_{};
    img::img_descriptor src_desc_{};
    img::img_descriptor dst_desc_{};
    int x0_ = 0; // frame column and line of the current tile's first pixel
    int y0_ = 0;
    bool started_ = false;
    bool valid_ = false;
    // The largest tile result: 36 x 36 pixels of eight bytes ("RGB6").
    alignas(64) std::array<std::uint8_t, 36 * 36 * 8> dst_buffer_{};
    alignas(64) std::array<std::uint8_t, 36 * 36 * 2> src_buffer_{};
};

} // namespace img_pipe::demosaic_sizes
