// Frames of any size for the demosaic stages: the even core and its edges, and small frames in
// mirrored tiles.

#include "img_pipe/demosaic_sizes.h"

#include "img/img_helper.h"

#include <algorithm>
#include <cstring>

namespace img_pipe::demosaic_sizes {

namespace {

// Rounds up for positive v and d: 7 columns with hdiv 2 give (7 + 1) / 2 = 4 entries.
int ceil_div(int v, int d) noexcept {
    return (v + d - 1) / d;
}

// Adding 1 and clearing the low bit rounds up to even: 5 becomes 6, and 6 stays 6 because 7 & ~1
// is 6.
int round_up_even(int v) noexcept {
    return (v + 1) & ~1;
}

// Bytes of one sample of a plane.
int sample_bytes(img::fourcc type, const img::plane_info& plane) noexcept {
    // A planar plane carries its own bit depth. A packed format takes the whole pixel's bits from
    // the type.
    return (img::is_planar(type) ? plane.bits_per_pixel : img::get_bits_per_pixel(type)) / 8;
}

// Position v of a line or column of n, mirrored at the first and the last one without repeating
// them, so that every position keeps its parity (its colour in the mosaic). One line or column
// has nothing to mirror.
int mirror(int v, int n) noexcept {
    if (n <= 1) {
        return 0;
    }
    // The reflection repeats every 2(n - 1) positions, an even period. For n = 4 the period is 6:
    // -1 maps to 5 and then to 1, 4 maps to 2, and 6 maps to 0, so odd stays odd.
    const int period = 2 * (n - 1);
    // The result of % keeps the sign of v, so margins left of or above the frame need the added
    // period.
    v %= period;
    if (v < 0) {
        v += period;
    }
    return v < n ? v : period - v;
}

} // namespace

// Clearing the low bit drops an odd last column or line: 7 x 5 becomes 6 x 4. The planes and
// strides are kept, so the core views the same memory, and only buffer_length shrinks to the
// smaller size.
img::img_descriptor even_core(const img::img_descriptor& image) noexcept {
    img::img_descriptor core = image;
    core.dim = {image.dim.cx & ~1, image.dim.cy & ~1};
    core.buffer_length = img::calc_img_size(core.type, core.dim);
    return core;
}

// Fills the part of each plane outside the core by repeating the core's last column and then its
// last line. An empty core or a core equal to the frame leaves the frame untouched.
void extend_from_core(const img::img_descriptor& image, img::dim core) noexcept {
    if (core.cx <= 0 || core.cy <= 0 || core == image.dim) {
        return;
    }
    const auto layout = img::get_plane_layout(image.type);
    for (int i = 0; i < img::get_plane_count(image.type); ++i) {
        const auto& info = layout[static_cast<std::size_t>(i)];
        const auto& plane = image.planes[static_cast<std::size_t>(i)];
        const int bytes = sample_bytes(image.type, info);
        // Counts are in subsampled entries: cx 7, core 6, hdiv 2 give cols 4 and core_cols 3, so
        // one entry is filled.
        const int cols = ceil_div(image.dim.cx, info.hdiv);
        const int core_cols = ceil_div(core.cx, info.hdiv);
        const int lines = ceil_div(image.dim.cy, info.vdiv);
        const int core_lines = ceil_div(core.cy, info.vdiv);
        if (bytes <= 0 || plane.data == nullptr) {
            continue;
        }
        // Columns are extended before lines, so the copied last line already holds its extended
        // columns.
        for (int y = 0; y < core_lines && cols > core_cols; ++y) {
            std::uint8_t* line = img::line_ptr(plane, y);
            const std::uint8_t* last = line + static_cast<std::ptrdiff_t>(core_cols - 1) * bytes;
            for (int x = core_cols; x < cols; ++x) {
                std::memcpy(line + static_cast<std::ptrdiff_t>(x) * bytes, last, bytes);
            }
        }
        const std::uint8_t* last_line = img::line_ptr(plane, core_lines - 1);
        for (int y = core_lines; y < lines; ++y) {
            std::memcpy(img::line_ptr(plane, y), last_line,
                        static_cast<std::size_t>(cols) * static_cast<std::size_t>(bytes));
        }
    }
}

// The walk stays invalid, and next() returns false, unless the source and destination sizes match
// and the source has one or two bytes per sample.
tile_walk::tile_walk(const img::img_descriptor& dst, const img::img_descriptor& src) noexcept
    : dst_(dst), src_(src) {
    const int w = src.dim.cx;
    const int h = src.dim.cy;
    const int src_bytes = img::get_bits_per_pixel(src.type) / 8;
    if (w <= 0 || h <= 0 || dst.dim != src.dim || (src_bytes != 1 && src_bytes != 2)) {
        return;
    }
    // Every demosaic kernel serves a mosaic of 8 x 4 samples; no tile is smaller.
    const int pw = std::max(8, std::min(tile_size, round_up_even(w)) + 2 * margin);
    const int ph = std::max(4, std::min(tile_size, round_up_even(h)) + 2 * margin);
    tile_src_ = img::make_img_type(src.type, {pw, ph});
    tile_dst_ = img::make_img_type(dst.type, {pw, ph});
    // Tiles live in fixed member buffers, so a tile too large for them leaves the walk invalid.
    if (tile_dst_.buffer_length == 0 || tile_dst_.buffer_length > dst_buffer_.size() ||
        tile_src_.buffer_length > src_buffer_.size()) {
        return;
    }
    src_desc_ = img::make_img_desc_from_linear_memory(tile_src_, src_buffer_.data());
    dst_desc_ = img::make_img_desc_from_linear_memory(tile_dst_, dst_buffer_.data());
    // The tile's lines are in the frame view's order already.
    dst_desc_.flags |= img::desc_flags::orientation_handled;
    valid_ = true;
}

// The first call loads the tile at (0, 0). Later calls step right by the tile's inner width, then
// down to the next row of tiles, and return false after the last one.
bool tile_walk::next() noexcept {
    if (!valid_) {
        return false;
    }
    const int step_x = tile_src_.dim.cx - 2 * margin;
    const int step_y = tile_src_.dim.cy - 2 * margin;
    if (!started_) {
        started_ = true;
    } else if (x0_ + step_x < src_.dim.cx) {
        x0_ += step_x;
    } else if (y0_ + step_y < src_.dim.cy) {
        x0_ = 0;
        y0_ += step_y;
    } else {
        return false;
    }
    const int bytes = img::get_bits_per_pixel(src_.type) / 8;
    // Each tile includes its margin ring. Positions outside the frame read mirrored samples of the
    // same mosaic colour, and only plane 0 is read because the source is packed.
    for (int j = 0; j < tile_src_.dim.cy; ++j) {
        const std::uint8_t* from =
            img::line_ptr(src_.planes[0], mirror(y0_ - margin + j, src_.dim.cy));
        std::uint8_t* to = img::line_ptr(src_desc_.planes[0], j);
        for (int i = 0; i < tile_src_.dim.cx; ++i) {
            const int x = mirror(x0_ - margin + i, src_.dim.cx);
            std::memcpy(to + static_cast<std::ptrdiff_t>(i) * bytes,
                        from + static_cast<std::ptrdiff_t>(x) * bytes, bytes);
        }
    }
    return true;
}

// Copies the inner part of the tile's result to the frame at (x0_, y0_). It is clipped at the
// frame's right and bottom: with an inner width of 64, a frame width of 100 and x0_ = 64, 36
// columns are copied.
void tile_walk::store() const noexcept {
    if (!valid_ || !started_) {
        return;
    }
    const int tw = std::min(tile_src_.dim.cx - 2 * margin, dst_.dim.cx - x0_);
    const int th = std::min(tile_src_.dim.cy - 2 * margin, dst_.dim.cy - y0_);
    const auto layout = img::get_plane_layout(dst_.type);
    for (int i = 0; i < img::get_plane_count(dst_.type); ++i) {
        const auto& info = layout[static_cast<std::size_t>(i)];
        const auto& from = dst_desc_.planes[static_cast<std::size_t>(i)];
        const auto& to = dst_.planes[static_cast<std::size_t>(i)];
        const int bytes = sample_bytes(dst_.type, info);
        if (bytes <= 0 || to.data == nullptr) {
            continue;
        }
        // Tiles start on even columns and lines, so a subsampled plane's entries line up.
        const std::size_t line_bytes =
            static_cast<std::size_t>(ceil_div(tw, info.hdiv)) * static_cast<std::size_t>(bytes);
        for (int l = 0; l < ceil_div(th, info.vdiv); ++l) {
            // The margin and the tile origin are divided by the plane's subsampling to find the
            // matching entries.
            const std::uint8_t* s = img::line_ptr(from, margin / info.vdiv + l) +
                                    static_cast<std::ptrdiff_t>(margin / info.hdiv) * bytes;
            std::uint8_t* d = img::line_ptr(to, y0_ / info.vdiv + l) +
                              static_cast<std::ptrdiff_t>(x0_ / info.hdiv) * bytes;
            std::memcpy(d, s, line_bytes);
        }
    }
}

} // namespace img_pipe::demosaic_sizes
