#pragma once

// Pixel-pattern fix for mono sensors whose gains repeat every 2 columns and 4 lines: the portable
// and SSE4.1 kernels and their shared measurement state.

#include "img/img_type.h"

#include <cstdint>

// In-place fix of "Y800" and "Y16 " images whose pixel gains follow a pattern repeating
// every 2 columns and 4 lines. Each frame is measured on its own: blocks of 4 columns by 8
// lines are classed by brightness, and within each class the mean of every position of the
// 2x4 cell is raised to the largest of the 8 means.

namespace img_filter::k7m2_pixelfix {

// Scratch bytes the kernels need: (width / 4 + 1) * (height / 8 + 1) * 4 + 8776.
uint64_t get_scratch_space_size(const img::img_type& type);

// Portable: width even, height a multiple of 4, else nothing happens.
void apply_pixelfix_inplace_c(img::img_descriptor img, void* scratch, uint64_t scratch_size);
// SSE4.1: width and height multiples of 4; rounds to nearest where the portable kernel
// truncates, so it may be 1 higher.
void apply_pixelfix_inplace_sse4_1_v0(img::img_descriptor img, void* scratch,
                                      uint64_t scratch_size);

} // namespace img_filter::k7m2_pixelfix

namespace img_filter::k7m2_pixelfix_internal {

struct brightness_class {
    uint64_t sum[8]; // per cell position; the mean once the table is built
    uint32_t count;  // blocks added
    bool valid;
};

// Working state laid over the caller's scratch; block_values follow it in the scratch.
struct pixelfix_state_int {
    brightness_class classes[8];
    float gain_sets[256][8];
    int32_t blocks_per_line;

    int32_t* block_values() { return reinterpret_cast<int32_t*>(this + 1); }
    const int32_t* block_values() const { return reinterpret_cast<const int32_t*>(this + 1); }
};

void pixelfix_clear_and_setup_state(pixelfix_state_int& state, const img::img_type& type);
void pixelfix_calc_brightness_y8(pixelfix_state_int& state, const img::img_descriptor& img);
void pixelfix_calc_brightness_y16(pixelfix_state_int& state, const img::img_descriptor& img);
void pixelfix_build_precalc_table(pixelfix_state_int& state);

// Clears, measures and builds the table for `img`; returns the state, or null when the
// scratch cannot hold it (too small or misaligned). The image itself is not changed.
pixelfix_state_int* prepare_state(const img::img_descriptor& img, void* scratch,
                                  uint64_t scratch_size);

} // namespace img_filter::k7m2_pixelfix_internal
