// Portable kernels from 8- and 16-bit mono to BGR24, BGRA32 and BGRA64, with the destination's
// optional flip.

#include "img_filter/mono/transform_mono_to_bgr.h"

#include "img_filter/fmt_common/fcc_code.h"

#include <cstdint>

namespace img_filter::transform {

using fmt::fcc;

namespace {

// Lines map one to one after the optional flip of the destination view.
template <typename TSrc, typename TDst, int Channels, bool HasAlpha>
void mono_to_bgr(img::img_descriptor dst, const img::img_descriptor& src) noexcept {
    // dst is a by-value copy, so the flipped view exists only in this call and the caller's
    // descriptor is unchanged.
    if ((dst.flags & img::desc_flags::orientation_handled) == 0) {
        dst = fmt::flip_vertical(dst);
    }
    for (int y = 0; y < dst.dim.cy; ++y) {
        const TSrc* s = fmt::line_ptr<const TSrc>(src, y);
        TDst* d = fmt::line_ptr<TDst>(dst, y);
        for (int x = 0; x < dst.dim.cx; ++x) {
            TDst v;
            // Equal sizes copy the sample; 8 to 16 bits puts the byte high, so 0xFF becomes 0xFF00
            // = 65280 rather than 65535; 16 to 8 bits keeps the high byte, so 0x12AB becomes 0x12.
            if constexpr (sizeof(TSrc) == sizeof(TDst)) {
                v = s[x];
            } else if constexpr (sizeof(TSrc) == 1) {
                v = static_cast<TDst>(s[x] << 8);
            } else {
                v = static_cast<TDst>(s[x] >> 8);
            }
            // Channels is the pixel stride: 3 for "BGR3", 4 for the destinations that carry alpha.
            TDst* p = d + x * Channels;
            p[0] = v;
            p[1] = v;
            p[2] = v;
            if constexpr (HasAlpha) {
                // Alpha is full scale for the destination sample size, 255 or 65535; the
                // three-channel kernels skip it.
                p[3] = sizeof(TDst) == 1 ? TDst(0xFF) : TDst(0xFFFF);
            }
        }
    }
}

void transform_mono8_to_bgr24_c(img::img_descriptor dst, img::img_descriptor src) {
    mono_to_bgr<uint8_t, uint8_t, 3, false>(dst, src);
}
void transform_mono8_to_bgra32_c(img::img_descriptor dst, img::img_descriptor src) {
    mono_to_bgr<uint8_t, uint8_t, 4, true>(dst, src);
}
// This "bgra64" kernel writes four 16-bit samples per pixel, which the getter pairs with "RGB6".
void transform_mono8_to_bgra64_c(img::img_descriptor dst, img::img_descriptor src) {
    mono_to_bgr<uint8_t, uint16_t, 4, true>(dst, src);
}
void transform_mono16_to_bgr24_c(img::img_descriptor dst, img::img_descriptor src) {
    mono_to_bgr<uint16_t, uint8_t, 3, false>(dst, src);
}
void transform_mono16_to_bgra32_c(img::img_descriptor dst, img::img_descriptor src) {
    mono_to_bgr<uint16_t, uint8_t, 4, true>(dst, src);
}
void transform_mono16_to_bgra64_c(img::img_descriptor dst, img::img_descriptor src) {
    mono_to_bgr<uint16_t, uint16_t, 4, true>(dst, src);
}

} // namespace

// Chooses by source code, then destination code; any other pair, or differing sizes, yields
// nullptr.
mono_transform_func get_transform_mono_to_bgr_c(const img::img_type& dst,
                                                const img::img_type& src) {
    if (!fmt::same_size(dst, src)) {
        return nullptr;
    }
    const uint32_t s = fmt::code(src);
    const uint32_t d = fmt::code(dst);
    if (s == fcc("Y800")) {
        if (d == fcc("BGR3")) {
            return &transform_mono8_to_bgr24_c;
        }
        if (d == fcc("BGR4")) {
            return &transform_mono8_to_bgra32_c;
        }
        if (d == fcc("RGB6")) {
            return &transform_mono8_to_bgra64_c;
        }
    } else if (s == fcc("Y16 ")) {
        if (d == fcc("BGR3")) {
            return &transform_mono16_to_bgr24_c;
        }
        if (d == fcc("BGR4")) {
            return &transform_mono16_to_bgra32_c;
        }
        if (d == fcc("RGB6")) {
            return &transform_mono16_to_bgra64_c;
        }
    }
    return nullptr;
}

} // namespace img_filter::transform
