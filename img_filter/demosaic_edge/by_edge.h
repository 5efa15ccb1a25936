#pragma once

// Edge-directed demosaic of 8-bit Bayer images into "BGR3" or "BGR4".
//
// Green at a red or blue sample is interpolated along the smaller of the horizontal and the
// vertical gradient, red and blue from their nearest samples; green samples may be smoothed
// with their diagonal neighbours and a Q6 colour matrix may follow. The pipeline reaches the
// kernels only through the getters below (slot 2 of the built-in modules' lists).

#include "img/img_type.h"
#include "img/pixel_types.h"

#include <cstdint>

namespace img_filter::transform::by_edge {

struct options {
    int16_t color_matrix[9];  // Q6 (64 = 1.0), row-major; rows give R, G, B from R, G, B
    bool use_color_matrix;    // apply color_matrix; when clear the matrix is not read
    bool use_green_smoothing; // smooth green samples with their four diagonal neighbours
    // White balance on the way in: every sample is first multiplied by the gain byte of its
    // colour, min(255, (sample * gain) >> 6), as the white-balance kernels do in place, so a
    // balanced frame is read once. Gain bytes have six fractional bits (64 = 1.0).
    bool use_whitebalance;
    uint8_t wb_gains[4]; // r, gr (green on red lines), b, gb (green on blue lines)
    // The destination is likely still in the cache (it was written a frame or two before):
    // "BGR4" lines are then written through the cache instead of around it.
    bool destination_cached;
};

// Widest line whose white balance needs no heap memory in the kernels: the three balanced lines
// they keep live on their stack.
inline constexpr int max_stack_wb_width = 8192;

// Converts one horizontal slice. The source flags bit 0/1 tell whether the line above/below
// the slice may be read; destination flags bit 2 clear means "write the view upside down".
using transform_function = void (*)(img::img_descriptor dst, img::img_descriptor src,
                                    const options& opt);

// Both return null for every pair they do not serve: the source must be "BA81", "GRBG",
// "RGGB" or "GBRG", the destination "BGR3" or "BGR4" of the same size, width and height even,
// the width at least 4 (portable) or 18 (SSE4.1) and the height at least 2.
transform_function get_transform_by8_to_dst_c(img::img_type dst, img::img_type src);
transform_function get_transform_by8_to_dst_sse41(img::img_type dst, img::img_type src);

// AVX2 kernel library only (built with -mavx2 -mfma): the same pairs from width 34 on.
transform_function get_transform_by8_to_dst_avx2(img::img_type dst, img::img_type src);

} // namespace img_filter::transform::by_edge

namespace by_edge_internal {

// The three source lines around one output line, and that output line. At slice borders the
// image loops put a mirrored line in place of a missing one.
struct line_data {
    const uint8_t* above;
    const uint8_t* current;
    const uint8_t* below;
    uint8_t* dst;
};

} // namespace by_edge_internal
