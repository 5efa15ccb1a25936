#pragma once

// Grey display images from "Y800" or "Y16 ": "BGR3" (B, G, R), "BGR4" (B, G, R, 255) and
// "RGB6" (16-bit B, G, R, 65535). 8-bit values widen as Y << 8, 16-bit values narrow to their
// high byte. Unless bit 2 of the destination's flags is set (orientation already handled) the
// kernels write the picture upside down: source line 0 lands on the destination's last line.

#include "img/img_type.h"

namespace img_filter::transform {

using mono_transform_func = void (*)(img::img_descriptor dst, img::img_descriptor src);

// Equal width and height; "Y800" or "Y16 " to "BGR3", "BGR4" or "RGB6".
mono_transform_func get_transform_mono_to_bgr_c(const img::img_type& dst, const img::img_type& src);
// As above, without "Y16 " to "BGR3".
mono_transform_func get_transform_mono_to_bgr_sse41(const img::img_type& dst,
                                                    const img::img_type& src);

} // namespace img_filter::transform
