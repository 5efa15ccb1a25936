// Getter of the SSE4.1 edge-directed kernels. Portable code: it only compares image types.

#include "img_filter/demosaic_edge/by_edge.h"
#include "img_filter/demosaic_edge/by_edge_sse41.h"
#include "img_filter/fmt_common/by_pattern.h"

namespace img_filter::transform::by_edge {

transform_function get_transform_by8_to_dst_sse41(img::img_type dst, img::img_type src) {
    if (!img::is_bayer8(src.type) || dst.dim.cx != src.dim.cx || dst.dim.cy != src.dim.cy) {
        return nullptr;
    }
    // 18 columns are the narrowest line whose 16-byte loads all stay inside the line.
    if (src.dim.cx < 18 || src.dim.cy < 2 || (src.dim.cx & 1) || (src.dim.cy & 1)) {
        return nullptr;
    }
    if (dst.type == img::fourcc::BGR3) {
        return &sse41::by_edge_image_loop_sse41<img::pixel_type::B8G8R8>;
    }
    if (dst.type == img::fourcc::BGR4) {
        return &sse41::by_edge_image_loop_sse41<img::pixel_type::BGRA32>;
    }
    return nullptr;
}

} // namespace img_filter::transform::by_edge
