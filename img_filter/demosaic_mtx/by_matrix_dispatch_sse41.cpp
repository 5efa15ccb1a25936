// Getter of the SSE4.1 matrix demosaic kernels. Portable code: it only compares image types.

#include "img_filter/demosaic_mtx/by_matrix.h"

namespace img_filter::transform::by_matrix {

transform_function get_transform_bayer_to_dst_sse41(img::img_type dst, img::img_type src) {
    const int w = src.dim.cx;
    const int h = src.dim.cy;
    if (dst.dim.cx != w || dst.dim.cy != h || (w & 1) || (h & 1) || w < 6 || h < 4) {
        return nullptr;
    }
    // The 16-byte loads of the line kernels stay inside a line from 20 (8-bit) or 12 (16-bit)
    // columns on; narrower images are left to the portable module.
    if (img::is_bayer8(src.type)) {
        if (w < 20) {
            return nullptr;
        }
        switch (dst.type) {
        case img::fourcc::BGR3:
        case img::fourcc::BGR4:
        case img::fourcc::YU8p:
            return &functions::transform_by8_to_dst_by_mtx_sse4_1_v0;
        case img::fourcc::YV12:
            return &functions::transform_by8_to_yv12_by_mtx_sse41;
        default:
            return nullptr;
        }
    }
    if (img::is_bayer16(src.type)) {
        if (w < 12) {
            return nullptr;
        }
        switch (dst.type) {
        case img::fourcc::RGB6:
        case img::fourcc::YUGp:
            return &functions::transform_by16_to_dst_by_mtx_sse4_1_v0;
        default:
            return nullptr;
        }
    }
    return nullptr;
}

} // namespace img_filter::transform::by_matrix
