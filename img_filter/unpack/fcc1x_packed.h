#pragma once

// Packed 10- and 12-bit sources: per-sample readers and the conversions to 16-bit samples
// (top-aligned: 10-bit x 64, 12-bit x 16) and to 8-bit samples (the upper 8 bits).
//
// Layouts (x is the sample index in a line, all bytes of a line consecutive):
//   10 in 16   "Y10 ", "BA10", "GB10", "BG10", "RG10"  low 10 bits of the LE word x
//   12 in 16   "Y12 ", "BA12", "GB12", "BG12", "RG12"  low 12 bits of the LE word x
//   10 MIPI    "Y10P", "GBAP", "BGAP", "RGAP", "GRAP"  4 samples in 5 bytes
//   12 packed  "Y12P", "GBCP", "BGCP", "RGCP", "GRCP"  pairs in 3 bytes, nibbles in byte 1
//   12 MIPI    "Y1DP", "GBDP", "BGDP", "RGDP", "GRDP"  pairs in 3 bytes, nibbles in byte 2
//   10 stream  "Y10p", "GBAp", "BGAp", "RGAp", "GRAp"  4 samples in a 40-bit LE number
//   12 stream  "Y12p", "GBCp", "BGCp", "RGCp", "GRCp"  pairs in a 24-bit LE number
//
// The per-sample readers live in "img_filter/fmt_common/packed_samples.h".
// They take a line pointer and a sample index and read the bytes of that sample's group
// (5 bytes for the 10-bit groups of four, 3 bytes for pairs, 2 bytes for the word layouts).

#include "img/img_type.h"
#include "img_filter/fmt_common/packed_layout.h"

#include <cstdint>

namespace img_filter::transform::fcc1x_packed {

using img_filter::packed_samples::packed_layout;

using transform_func = void (*)(img::img_descriptor dst, img::img_descriptor src);

// Which of the seven packed layouts `fcc` is; false for any other code.
bool find_packed_layout(uint32_t fcc, packed_layout& layout) noexcept;
bool packed_is_dst16(uint32_t fcc) noexcept; // "Y16 ", "RAW2" and the 16-bit Bayer codes
bool packed_is_dst8(uint32_t fcc) noexcept;  // "Y800", "RAW1" and the 8-bit Bayer codes

// Portable getters: same width and height; destination "Y16 ", "RAW2", "BA16", "GB16", "BG16",
// "RG16" (16-bit) or "Y800", "BA81", "RAW1", "RGGB", "GRBG", "GBRG" (8-bit).
transform_func get_transform_fcc10or12_packed_to_fcc16_c(const img::img_type& dst,
                                                         const img::img_type& src);
transform_func get_transform_fcc10or12_packed_to_fcc8_c(const img::img_type& dst,
                                                        const img::img_type& src);

// Vector getters: the 16-bit one needs a width of at least 8 and has no kernel for 10-bit
// MIPI; the 8-bit one serves only the 12-bit packed, 12-bit MIPI and both stream layouts.
transform_func get_transform_fcc10or12_packed_to_fcc16_ssse3(const img::img_type& dst,
                                                             const img::img_type& src);
transform_func get_transform_fcc10or12_packed_to_fcc8_ssse3(const img::img_type& dst,
                                                            const img::img_type& src);

} // namespace img_filter::transform::fcc1x_packed
