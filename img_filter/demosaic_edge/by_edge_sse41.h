#pragma once

// SSE4.1 edge-directed kernels. Compiled with -msse4.1: call only on processors with SSE4.1
// (the getter lives in portable code, the SSE4.1 module carries the processor mask 4).

#include "img_filter/demosaic_edge/by_edge.h"

namespace img_filter::transform::by_edge::sse41 {

// PixT is img::pixel_type::B8G8R8 ("BGR3") or img::pixel_type::BGRA32 ("BGR4").
// Requires an even width of at least 18 and an even height of at least 2.
template <class PixT>
void by_edge_image_loop_sse41(img::img_descriptor dst, img::img_descriptor src, const options& opt);

extern template void by_edge_image_loop_sse41<img::pixel_type::B8G8R8>(img::img_descriptor,
                                                                       img::img_descriptor,
                                                                       const options&);
extern template void by_edge_image_loop_sse41<img::pixel_type::BGRA32>(img::img_descriptor,
                                                                       img::img_descriptor,
                                                                       const options&);

} // namespace img_filter::transform::by_edge::sse41
