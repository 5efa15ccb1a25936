#pragma once

// Bayer line patterns.
//
// Counting from the first line of an image (or of a slice, which always starts on an even
// image line), even lines have the pattern of the source fourcc and odd lines its partner.

#include "img/fourcc.h"

#include <cstdint>

namespace img::by_transform {

// Colour order of the first two samples of a Bayer line (or of the two samples starting at a
// pixel). The next line has the partner pattern: BG with GR, GB with RG.
enum class by_pattern : int {
    BG = 0,
    GB = 1,
    GR = 2,
    RG = 3,
};

} // namespace img::by_transform

namespace img_filter::transform {

// Pattern of line 0 for a fourcc: the BG, GR and RG codes of every Bayer kind give their own
// order; every other code gives GB. "BA81" is a BG code, "BA10"/"BA12"/"BA16" are GR codes.
img::by_transform::by_pattern by_pattern_from_fourcc(img::fourcc fcc);

// The pattern of the next line: BG <-> GR, GB <-> RG.
img::by_transform::by_pattern partner_pattern(img::by_transform::by_pattern p);

} // namespace img_filter::transform
