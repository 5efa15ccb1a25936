#pragma once

// 8-bit <-> 16-bit sample depth of single-plane mono, raw and Bayer images. Each 8-bit code
// pairs with the 16-bit code of the same colour order: "Y800"/"Y16 ", "RAW1"/"RAW2",
// "BA81"/"BG16", "GRBG"/"BA16", "GBRG"/"GB16", "RGGB"/"RG16". 8 to 16 bits is v << 8,
// 16 to 8 bits is v >> 8.

#include "img/img_type.h"

#include <cstdint>

namespace img_filter::transform {

using depth_transform_func = void (*)(img::img_descriptor dst, img::img_descriptor src);

// The 16-bit partner of an 8-bit code (and the reverse); 0 when the code has none.
uint32_t fcc8_partner_of_fcc16(uint32_t fcc16) noexcept;
uint32_t fcc16_partner_of_fcc8(uint32_t fcc8) noexcept;

// All require equal width and height and the destination to be the source's partner.
depth_transform_func get_transform_fcc8_to_fcc16_c(const img::img_type& dst,
                                                   const img::img_type& src);
depth_transform_func get_transform_fcc16_to_fcc8_c(const img::img_type& dst,
                                                   const img::img_type& src);
depth_transform_func get_transform_fcc8_to_fcc16_sse41(const img::img_type& dst,
                                                       const img::img_type& src);
depth_transform_func get_transform_fcc16_to_fcc8_sse41(const img::img_type& dst,
                                                       const img::img_type& src);

} // namespace img_filter::transform
