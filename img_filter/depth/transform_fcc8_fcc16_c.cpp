// Portable kernels between 8-bit and 16-bit samples of the same mono or Bayer format, and the
// table that pairs each 8-bit fourcc with its 16-bit partner.

#include "img_filter/depth/transform_fcc8_fcc16.h"

#include "img_filter/fmt_common/fcc_code.h"

namespace img_filter::transform {

using fmt::fcc;

namespace {

// Both partner lookups scan this one table, so a new row makes the pair usable in both directions
// and by all four getters. Every code in it is distinct, so each lookup has at most one match.
struct depth_pair {
    uint32_t fcc8;
    uint32_t fcc16;
};
constexpr depth_pair depth_pairs[] = {
    {fcc("Y800"), fcc("Y16 ")}, {fcc("RAW1"), fcc("RAW2")}, {fcc("BA81"), fcc("BG16")},
    {fcc("GRBG"), fcc("BA16")}, {fcc("GBRG"), fcc("GB16")}, {fcc("RGGB"), fcc("RG16")},
};

// Rows and columns come from dst, and each line is found through its own plane's pitch. A sample
// lands in the high byte with a zero low byte, so 0xFF becomes 0xFF00, not 0xFFFF.
void transform_fcc8_to_fcc16_c_v0(img::img_descriptor dst, img::img_descriptor src) {
    for (int y = 0; y < dst.dim.cy; ++y) {
        const uint8_t* s = fmt::line_ptr<const uint8_t>(src, y);
        uint16_t* d = fmt::line_ptr<uint16_t>(dst, y);
        for (int x = 0; x < dst.dim.cx; ++x) {
            d[x] = static_cast<uint16_t>(s[x] << 8);
        }
    }
}

// Only the high byte is kept, so 0x12FF truncates to 0x12 without rounding. A round trip through
// the 8-to-16 kernel gives back the original 8-bit value.
void transform_fcc16_to_fcc8_c_v0(img::img_descriptor dst, img::img_descriptor src) {
    for (int y = 0; y < dst.dim.cy; ++y) {
        const uint16_t* s = fmt::line_ptr<const uint16_t>(src, y);
        uint8_t* d = fmt::line_ptr<uint8_t>(dst, y);
        for (int x = 0; x < dst.dim.cx; ++x) {
            d[x] = static_cast<uint8_t>(s[x] >> 8);
        }
    }
}

} // namespace

// Returns 0 for a code not in the table, and the getters treat 0 as no match.
uint32_t fcc16_partner_of_fcc8(uint32_t c) noexcept {
    for (const auto& p : depth_pairs) {
        if (p.fcc8 == c) {
            return p.fcc16;
        }
    }
    return 0;
}

uint32_t fcc8_partner_of_fcc16(uint32_t c) noexcept {
    for (const auto& p : depth_pairs) {
        if (p.fcc16 == c) {
            return p.fcc8;
        }
    }
    return 0;
}

// Returns null unless sizes match and dst carries exactly the partner code. The partner != 0 test
// stops a dst whose code is 0 from pairing with an unknown source.
depth_transform_func get_transform_fcc8_to_fcc16_c(const img::img_type& dst,
                                                   const img::img_type& src) {
    if (!fmt::same_size(dst, src)) {
        return nullptr;
    }
    const uint32_t partner = fcc16_partner_of_fcc8(fmt::code(src));
    return partner != 0 && partner == fmt::code(dst) ? &transform_fcc8_to_fcc16_c_v0 : nullptr;
}

depth_transform_func get_transform_fcc16_to_fcc8_c(const img::img_type& dst,
                                                   const img::img_type& src) {
    if (!fmt::same_size(dst, src)) {
        return nullptr;
    }
    const uint32_t partner = fcc8_partner_of_fcc16(fmt::code(src));
    return partner != 0 && partner == fmt::code(dst) ? &transform_fcc16_to_fcc8_c_v0 : nullptr;
}

} // namespace img_filter::transform
