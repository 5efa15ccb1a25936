// Portable unpacking of 10- and 12-bit packed mono and Bayer formats (in 16-bit words, MIPI,
// packed and s-packed) to 16 or 8 bits, with the table of each fourcc's layout.

#include "img_filter/fmt_common/packed_samples.h"
#include "img_filter/unpack/fcc1x_packed.h"

#include "img_filter/fmt_common/fcc_code.h"

namespace img_filter::transform::fcc1x_packed {

using fmt::fcc;

// Scans a table of 35 codes, five per layout (one mono, four Bayer), and stops at the first match.
// On false, `layout` is left unwritten, so callers must test the result before reading it. Codes
// that differ only in the case of the last letter, such as "Y10P" and "Y10p" or "GBAP" and "GBAp",
// map to different layouts.
bool find_packed_layout(uint32_t c, packed_layout& layout) noexcept {
    struct entry {
        uint32_t code;
        packed_layout layout;
    };
    static constexpr entry table[] = {
        {fcc("Y10 "), packed_layout::p10_in16},   {fcc("BA10"), packed_layout::p10_in16},
        {fcc("GB10"), packed_layout::p10_in16},   {fcc("BG10"), packed_layout::p10_in16},
        {fcc("RG10"), packed_layout::p10_in16},   {fcc("Y12 "), packed_layout::p12_in16},
        {fcc("BA12"), packed_layout::p12_in16},   {fcc("GB12"), packed_layout::p12_in16},
        {fcc("BG12"), packed_layout::p12_in16},   {fcc("RG12"), packed_layout::p12_in16},
        {fcc("Y10P"), packed_layout::p10_mipi},   {fcc("GBAP"), packed_layout::p10_mipi},
        {fcc("BGAP"), packed_layout::p10_mipi},   {fcc("RGAP"), packed_layout::p10_mipi},
        {fcc("GRAP"), packed_layout::p10_mipi},   {fcc("Y12P"), packed_layout::p12_packed},
        {fcc("GBCP"), packed_layout::p12_packed}, {fcc("BGCP"), packed_layout::p12_packed},
        {fcc("RGCP"), packed_layout::p12_packed}, {fcc("GRCP"), packed_layout::p12_packed},
        {fcc("Y1DP"), packed_layout::p12_mipi},   {fcc("GBDP"), packed_layout::p12_mipi},
        {fcc("BGDP"), packed_layout::p12_mipi},   {fcc("RGDP"), packed_layout::p12_mipi},
        {fcc("GRDP"), packed_layout::p12_mipi},   {fcc("Y10p"), packed_layout::p10_stream},
        {fcc("GBAp"), packed_layout::p10_stream}, {fcc("BGAp"), packed_layout::p10_stream},
        {fcc("RGAp"), packed_layout::p10_stream}, {fcc("GRAp"), packed_layout::p10_stream},
        {fcc("Y12p"), packed_layout::p12_stream}, {fcc("GBCp"), packed_layout::p12_stream},
        {fcc("BGCp"), packed_layout::p12_stream}, {fcc("RGCp"), packed_layout::p12_stream},
        {fcc("GRCp"), packed_layout::p12_stream},
    };
    for (const auto& e : table) {
        if (e.code == c) {
            layout = e.layout;
            return true;
        }
    }
    return false;
}

// Takes the six 16-bit destination codes without regard to mosaic order. The samples keep their
// positions, so the getters pair any of these codes with any packed source code of the same size.
bool packed_is_dst16(uint32_t c) noexcept {
    return c == fcc("Y16 ") || c == fcc("RAW2") || c == fcc("BA16") || c == fcc("GB16") ||
           c == fcc("BG16") || c == fcc("RG16");
}

// The 8-bit counterpart. Besides "BA81", the codes "RGGB", "GRBG" and "GBRG" are accepted as 8-bit
// Bayer destinations.
bool packed_is_dst8(uint32_t c) noexcept {
    return c == fcc("Y800") || c == fcc("BA81") || c == fcc("RAW1") || c == fcc("RGGB") ||
           c == fcc("GRBG") || c == fcc("GBRG");
}

namespace {

// Each line is converted from sample 0 to the source width by the line converter for layout L, so
// no sample goes through a per-sample reader alone. TDst picks the output: uint16_t receives the
// top-aligned sample and uint8_t its upper 8 bits. Only src.dim is read, so the destination must
// have the same width and height, which both getters check before handing out a wrapper.
template <packed_layout L, typename TDst>
void convert_image(const img::img_descriptor& dst, const img::img_descriptor& src) noexcept {
    const int width = src.dim.cx;
    for (int y = 0; y < src.dim.cy; ++y) {
        img_filter::packed_samples::convert_line_tail<L>(
            fmt::line_ptr<TDst>(dst, y), fmt::line_ptr<const uint8_t>(src, y), 0, width);
    }
}

// Each wrapper fixes one layout and one output type behind the transform_func signature, whose
// descriptors are passed by value. All seven 16-bit wrappers are convert_image<..., uint16_t>.
void transform_fcc10_to_fcc16_c_v0(img::img_descriptor dst, img::img_descriptor src) {
    convert_image<packed_layout::p10_in16, uint16_t>(dst, src);
}
void transform_fcc12_to_fcc16_c_v0(img::img_descriptor dst, img::img_descriptor src) {
    convert_image<packed_layout::p12_in16, uint16_t>(dst, src);
}
void transform_fcc10_mipi_to_dst_c_v0(img::img_descriptor dst, img::img_descriptor src) {
    convert_image<packed_layout::p10_mipi, uint16_t>(dst, src);
}
void transform_fcc12_packed_to_dst_c_v0(img::img_descriptor dst, img::img_descriptor src) {
    convert_image<packed_layout::p12_packed, uint16_t>(dst, src);
}
void transform_fcc12_mipi_to_dst_c_v0(img::img_descriptor dst, img::img_descriptor src) {
    convert_image<packed_layout::p12_mipi, uint16_t>(dst, src);
}
void transform_fcc10_spacked_to_dst_c_v0(img::img_descriptor dst, img::img_descriptor src) {
    convert_image<packed_layout::p10_stream, uint16_t>(dst, src);
}
void transform_fcc12_spacked_to_dst_c_v0(img::img_descriptor dst, img::img_descriptor src) {
    convert_image<packed_layout::p12_stream, uint16_t>(dst, src);
}

// These mirror the 16-bit wrappers above, layout for layout, with uint8_t destinations.
void transform_fcc10_to_dst8_c(img::img_descriptor dst, img::img_descriptor src) {
    convert_image<packed_layout::p10_in16, uint8_t>(dst, src);
}
void transform_fcc12_to_dst8_c(img::img_descriptor dst, img::img_descriptor src) {
    convert_image<packed_layout::p12_in16, uint8_t>(dst, src);
}
void transform_fcc10_packed_mipi_to_dst8_c(img::img_descriptor dst, img::img_descriptor src) {
    convert_image<packed_layout::p10_mipi, uint8_t>(dst, src);
}
void transform_fcc12_packed_to_dst8_c(img::img_descriptor dst, img::img_descriptor src) {
    convert_image<packed_layout::p12_packed, uint8_t>(dst, src);
}
void transform_fcc12_packed_mipi_to_dst8_c(img::img_descriptor dst, img::img_descriptor src) {
    convert_image<packed_layout::p12_mipi, uint8_t>(dst, src);
}
void transform_fcc10_spacked_to_dst8_c(img::img_descriptor dst, img::img_descriptor src) {
    convert_image<packed_layout::p10_stream, uint8_t>(dst, src);
}
void transform_fcc12_spacked_to_dst8_c(img::img_descriptor dst, img::img_descriptor src) {
    convert_image<packed_layout::p12_stream, uint8_t>(dst, src);
}

} // namespace

// Returns nullptr unless three checks pass: the sizes match, the destination is one of the six
// 16-bit codes, and the source is one of the 35 packed codes. The switch then covers all seven
// layouts, so no known packed source is refused. Example: source "GBCP" with destination "GB16"
// gives p12_packed and transform_fcc12_packed_to_dst_c_v0.
transform_func get_transform_fcc10or12_packed_to_fcc16_c(const img::img_type& dst,
                                                         const img::img_type& src) {
    // Left uninitialised on purpose; the switch reads it only after find_packed_layout has
    // returned true and stored a value.
    packed_layout layout;
    if (!fmt::same_size(dst, src) || !packed_is_dst16(fmt::code(dst)) ||
        !find_packed_layout(fmt::code(src), layout)) {
        return nullptr;
    }
    switch (layout) {
    case packed_layout::p10_in16:
        return &transform_fcc10_to_fcc16_c_v0;
    case packed_layout::p12_in16:
        return &transform_fcc12_to_fcc16_c_v0;
    case packed_layout::p10_mipi:
        return &transform_fcc10_mipi_to_dst_c_v0;
    case packed_layout::p12_packed:
        return &transform_fcc12_packed_to_dst_c_v0;
    case packed_layout::p12_mipi:
        return &transform_fcc12_mipi_to_dst_c_v0;
    case packed_layout::p10_stream:
        return &transform_fcc10_spacked_to_dst_c_v0;
    case packed_layout::p12_stream:
        return &transform_fcc12_spacked_to_dst_c_v0;
    }
    // Reached only for a value outside the seven enumerators, which find_packed_layout never
    // stores.
    return nullptr;
}

// Uses the same checks against the 8-bit codes. Unlike the vector getter, all seven layouts have a
// converter here, including 10-bit MIPI and the two word layouts. Example: "Y10 " to "Y800" gives
// transform_fcc10_to_dst8_c.
transform_func get_transform_fcc10or12_packed_to_fcc8_c(const img::img_type& dst,
                                                        const img::img_type& src) {
    packed_layout layout;
    if (!fmt::same_size(dst, src) || !packed_is_dst8(fmt::code(dst)) ||
        !find_packed_layout(fmt::code(src), layout)) {
        return nullptr;
    }
    switch (layout) {
    case packed_layout::p10_in16:
        return &transform_fcc10_to_dst8_c;
    case packed_layout::p12_in16:
        return &transform_fcc12_to_dst8_c;
    case packed_layout::p10_mipi:
        return &transform_fcc10_packed_mipi_to_dst8_c;
    case packed_layout::p12_packed:
        return &transform_fcc12_packed_to_dst8_c;
    case packed_layout::p12_mipi:
        return &transform_fcc12_packed_mipi_to_dst8_c;
    case packed_layout::p10_stream:
        return &transform_fcc10_spacked_to_dst8_c;
    case packed_layout::p12_stream:
        return &transform_fcc12_spacked_to_dst8_c;
    }
    return nullptr;
}

} // namespace img_filter::transform::fcc1x_packed
