#pragma once

// 2x2 box smoothing of 8-bit mono images in place, portable and SSSE3.

#include "img/img_type.h"

// In-place 2x2 box smoothing of 8-bit mono images: every sample but those of the last line
// and column becomes the rounded mean of itself, its right, lower and lower-right
// neighbours, all taken from the input. The caller only passes "Y800".

namespace img_filter::smooth_2x2 {

void apply_y8_c(img::img_descriptor img);
// Vector variant: rounds twice in its vector part, so it can exceed apply_y8_c by 1 there.
// Falls back to apply_y8_c below width 32.
void apply_y8_ssse3(img::img_descriptor img);

} // namespace img_filter::smooth_2x2
