#pragma once

// The line and column ranges of the 5x5 window kernels: which lines a slice may filter and which
// borders are copied.

#include "img/img_type.h"

#include <cstdint>

// Line and column ranges shared by the 5x5 window kernels (sharpness/denoise and the 5x5
// plane mean), all variants. Defined in portable code only.

namespace img_filter::sharpness_denoise::detail {

// Lines [first, end) are filtered; every other line is copied.
struct window_rows {
    int first;
    int end;
};

// Flag bit 0: the two lines above may be read; bit 1: the two lines below may be read.
window_rows calc_window_rows(uint32_t flags, int height);

// Copies every line outside `rows` in full and, in the filtered lines, columns 0, 1, w - 2
// and w - 1 (the whole line when w < 5). Sample size in bytes.
void copy_window_borders(uint8_t* dst, int dst_pitch, const uint8_t* src, int src_pitch, int width,
                         int height, int sample_size, window_rows rows);

// A single plane of a planar image as an image of its own, carrying the slice flags of `of`.
img::img_descriptor make_plane_view(const img::img_descriptor& of, int plane, img::fourcc type);

} // namespace img_filter::sharpness_denoise::detail
