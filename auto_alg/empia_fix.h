#pragma once

// Gains that even out the four positions of every 2 by 2 cell of a mono sensor: the image is
// measured as if it were an RGGB Bayer image.

#include "auto_alg/sample_points.h"
#include "img/img_type.h"
#include "img/transform_params.h"

namespace img_filter::empia_fix {

// For "Y800" and "Y16 " images: gains M / mean of each cell position, M being the brightest
// position's mean. Any other format, no samples or a position with mean 0 give `apply` false
// and all gains 1. `scratch` receives the samples.
img::whitebalance_params calc_empia_wb_values(const img::img_descriptor& image,
                                              auto_alg::impl::auto_sample_points& scratch) noexcept;

} // namespace img_filter::empia_fix
