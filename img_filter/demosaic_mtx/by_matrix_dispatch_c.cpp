// Getter of the portable matrix demosaic kernels.

#include "img_filter/demosaic_mtx/by_matrix.h"

namespace img_filter::transform::by_matrix {

// Returns the portable kernel for this source and destination pair, or null. Both images must have
// the same size, with an even width of at least 6 and an even height of at least 4. With width 6,
// the line kernels compute only columns 2 and 3 and copy them into the border columns.
transform_function get_transform_bayer_to_dst_c(img::img_type dst, img::img_type src) {
    const int w = src.dim.cx;
    const int h = src.dim.cy;
    if (dst.dim.cx != w || dst.dim.cy != h || (w & 1) || (h & 1) || w < 6 || h < 4) {
        return nullptr;
    }
    if (img::is_bayer8(src.type)) {
        switch (dst.type) {
        case img::fourcc::BGR3:
        case img::fourcc::BGR4:
        case img::fourcc::YU8p:
            return &functions::transform_by8_to_dst_by_mtx_c;
        // Below 8 columns no chroma entry of the border rule would be computed.
        case img::fourcc::YV12:
            return w >= 8 ? &functions::transform_by8_to_yv12_by_mtx_c : nullptr;
        default:
            return nullptr;
        }
    }
    // All three 16-bit destinations share one kernel, which chooses its line routine from
    // dst.type.
    if (img::is_bayer16(src.type)) {
        switch (dst.type) {
        case img::fourcc::RGB6:
        case img::fourcc::YUGp:
        case img::fourcc::BGR4:
            return &functions::transform_by16_to_dst_by_mtx_c;
        default:
            return nullptr;
        }
    }
    return nullptr;
}

} // namespace img_filter::transform::by_matrix
