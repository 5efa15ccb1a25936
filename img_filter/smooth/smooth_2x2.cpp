// Portable in-place 2x2 box smoothing of 8-bit mono images.

#include "img_filter/smooth/smooth_2x2.h"

namespace img_filter::smooth_2x2 {

void apply_y8_c(img::img_descriptor img) {
    const int w = img.dim.cx;
    const int h = img.dim.cy;
    for (int y = 0; y + 1 < h; ++y) {
        uint8_t* l0 = img::line_ptr(img.planes[0], y);
        const uint8_t* l1 = img::line_ptr(img.planes[0], y + 1);
        // Each output is written after its right neighbour was read; line y + 1 is unchanged.
        for (int x = 0; x + 1 < w; ++x) {
            l0[x] = static_cast<uint8_t>((l0[x] + l0[x + 1] + l1[x] + l1[x + 1] + 2) >> 2);
        }
    }
}

} // namespace img_filter::smooth_2x2
