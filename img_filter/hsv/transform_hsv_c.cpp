// Portable HSV to BGRA conversion of 24- and 32-bit HSV images in 15-bit fixed point.

#include "img_filter/hsv/transform_hsv.h"

#include "img_filter/fmt_common/fcc_code.h"

namespace img_filter::transform {

namespace {

// Spreads a byte over 0..32767 by repeating its top seven bits below it; the two parts never
// overlap, so 0 gives 0 and 255 gives 32640 + 127 = 32767.
inline int32_t expand15(int32_t x) noexcept {
    return (x << 7) | (x >> 1);
}

inline void hsv_to_bgra(const uint8_t* hsv, uint8_t* bgra) noexcept {
    const int32_t h15 = expand15(hsv[0]);
    const int32_t s15 = expand15(hsv[1]);
    const int32_t v15 = expand15(hsv[2]);
    // Since 5461 * 6 = 32766, the sector is 0..5 except when h15 = 32767, and f, the position
    // inside the sector, runs 0..32760; for example H = 85 gives h15 = 10922, sector 2 and f 0.
    int32_t sector = h15 / 5461;
    const int32_t f = (h15 % 5461) * 6;
    if (sector == 6) {
        sector = 0; // only H = 255
    }
    // Each product stays below 2^30, so it fits in int32, and the shift by 22 (15 for the scale, 7
    // for 15 to 8 bits) yields 0..255.
    const auto p = static_cast<uint8_t>((v15 * (32767 - s15)) >> 22);
    const auto q = static_cast<uint8_t>(((32767 - ((s15 * f) >> 15)) * v15) >> 22);
    const auto t = static_cast<uint8_t>(((32767 - ((s15 * (32767 - f)) >> 15)) * v15) >> 22);
    // V is taken from the input byte, so the strongest channel is exact rather than passed through
    // the fixed-point path.
    const uint8_t v = hsv[2];
    uint8_t r, g, b;
    switch (sector) {
    case 0:
        r = v;
        g = t;
        b = p;
        break;
    case 1:
        r = q;
        g = v;
        b = p;
        break;
    case 2:
        r = p;
        g = v;
        b = t;
        break;
    case 3:
        r = p;
        g = q;
        b = v;
        break;
    case 4:
        r = t;
        g = p;
        b = v;
        break;
    default:
        r = v;
        g = p;
        b = q;
        break;
    }
    bgra[0] = b;
    bgra[1] = g;
    bgra[2] = r;
    bgra[3] = 255;
}

// Both loops follow the destination's size; the getter only hands out kernels for sources of equal
// size.
template <int SrcBytes>
void hsv_to_rgb32(const img::img_descriptor& dst, const img::img_descriptor& src) noexcept {
    for (int y = 0; y < dst.dim.cy; ++y) {
        const uint8_t* s = fmt::line_ptr<const uint8_t>(src, y);
        uint8_t* d = fmt::line_ptr(dst, y);
        for (int x = 0; x < dst.dim.cx; ++x) {
            hsv_to_bgra(s + SrcBytes * x, d + 4 * x);
        }
    }
}

void hsv32_to_rgb32_c(img::img_descriptor dst, img::img_descriptor src) {
    hsv_to_rgb32<4>(dst, src);
}
void hsv24_to_rgb32_c(img::img_descriptor dst, img::img_descriptor src) {
    hsv_to_rgb32<3>(dst, src);
}

} // namespace

hsv_transform_func get_transform_hsv_to_rgb_c(const img::img_type& dst, const img::img_type& src) {
    using fmt::fcc;
    if (!fmt::same_size(dst, src) || fmt::code(dst) != fcc("BGR4")) {
        return nullptr;
    }
    if (fmt::code(src) == fcc("HSV4")) {
        return &hsv32_to_rgb32_c;
    }
    if (fmt::code(src) == fcc("HSV3")) {
        return &hsv24_to_rgb32_c;
    }
    return nullptr;
}

} // namespace img_filter::transform
