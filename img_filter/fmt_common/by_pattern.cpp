// The Bayer pattern (BG, GB, GR, RG) of every Bayer fourcc, whatever its depth or packing, and the
// pattern of the next line.

#include "img_filter/fmt_common/by_pattern.h"

namespace img_filter::transform {

// Non-Bayer codes such as "Y800" also fall to the default and give GB, so the result cannot tell a
// Bayer code from another code. PWL1 to PWL3 are treated as RG.
img::by_transform::by_pattern by_pattern_from_fourcc(img::fourcc fcc) {
    using img::fourcc;
    using img::by_transform::by_pattern;
    switch (fcc) {
    case fourcc::BA81:
    case fourcc::BG10:
    case fourcc::BG12:
    case fourcc::BG16:
    case fourcc::BGf0:
    case fourcc::BGAP:
    case fourcc::BGAp:
    case fourcc::BGCP:
    case fourcc::BGCp:
    case fourcc::BGDP:
        return by_pattern::BG;
    case fourcc::GRBG:
    case fourcc::BA10:
    case fourcc::BA12:
    case fourcc::BA16:
    case fourcc::BAf0:
    case fourcc::GRAP:
    case fourcc::GRAp:
    case fourcc::GRCP:
    case fourcc::GRCp:
    case fourcc::GRDP:
        return by_pattern::GR;
    case fourcc::RGGB:
    case fourcc::RG10:
    case fourcc::RG12:
    case fourcc::RG16:
    case fourcc::RGf0:
    case fourcc::RGAP:
    case fourcc::RGAp:
    case fourcc::RGCP:
    case fourcc::RGCp:
    case fourcc::RGDP:
    case fourcc::PWL1:
    case fourcc::PWL2:
    case fourcc::PWL3:
        return by_pattern::RG;
    default:
        return by_pattern::GB;
    }
}

// Adding 2 modulo 4 pairs the values 0 with 2 and 1 with 3. BG (0) gives GR (2), and RG (3) gives
// 5 & 3 = 1, which is GB. Renumbering the enum would break this pairing.
img::by_transform::by_pattern partner_pattern(img::by_transform::by_pattern p) {
    return img::by_transform::by_pattern((static_cast<int>(p) + 2) & 3);
}

} // namespace img_filter::transform
