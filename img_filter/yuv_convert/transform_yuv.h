#pragma once

// Conversions between the YUV formats cameras deliver ("Y411", "YUY2"), the planar working
// formats ("YU8p", "YUGp", "YUfp", "YV12") and the display formats ("BGR3", "BGR4", "RGB6").
// Chroma is stored with an offset (128, 32768 or 0.5 is neutral); the matrices are full range.
//
// Every getter takes (destination type, source type) and returns a kernel (destination, source)
// or null. All getters require equal width and height; the packed formats also need whole pixel
// groups (width a multiple of 4 for "Y411", of 2 for "YUY2"), and the vector getters refuse
// widths below one full step of their kernels.

#include "img/img_type.h"

namespace img_filter::transform::yuv {

using yuv_transform_func = void (*)(img::img_descriptor dst, img::img_descriptor src);

// "YU8p" <- "Y411" and "Y411" <- "YU8p".
yuv_transform_func get_transform_Y411_YUV8p_c(const img::img_type& dst, const img::img_type& src);
yuv_transform_func get_transform_Y411_YUV8p_ssse3(const img::img_type& dst,
                                                  const img::img_type& src);

// "YU8p" <- "YUY2" and "YUY2" <- "YU8p". The vector kernel writes the rounded chroma mean of a
// pixel pair inside its 16-pixel steps and the truncated mean for the last pixels of a line.
yuv_transform_func get_transform_YUY2_YUV8p_c(const img::img_type& dst, const img::img_type& src);
yuv_transform_func get_transform_YUY2_YUV8p_sse41(const img::img_type& dst,
                                                  const img::img_type& src);

// "BGR4"/"BGR3" <- "YU8p", written top-down. Portable: 64Y + 111U', 64Y - 45V' - 21U',
// 64Y + 87V', divided by 64 truncating towards zero. Vector (width at least 16): 64Y + 111U',
// 64Y - 45V' - 22U', 64Y + 88V', shifted right by 6.
yuv_transform_func get_transform_YUV8p_to_RGB_c(const img::img_type& dst, const img::img_type& src);
yuv_transform_func get_transform_YUV8p_to_RGB_ssse3(const img::img_type& dst,
                                                    const img::img_type& src);

// "BGR4", "RGB6", "BGR3" <- "YUGp" (vector also "RGB6" <- "YUfp"). Written upside down unless
// bit 2 of the destination's flags is set.
yuv_transform_func get_transform_yuv16p_to_dst_function_c(const img::img_type& dst,
                                                          const img::img_type& src);
yuv_transform_func get_transform_yuv16p_to_dst_function_sse41(const img::img_type& dst,
                                                              const img::img_type& src);
// AVX2 kernel library only: "RGB6" <- "YUGp" from width 8 (float, fused multiply-adds, rounded);
// "BGR4"/"BGR3" <- "YU8p" from width 32 (rounding high multiplies in 16-bit lanes).
yuv_transform_func get_transform_yuv16p_to_dst_function_avx2(const img::img_type& dst,
                                                             const img::img_type& src);
yuv_transform_func get_transform_YUV8p_to_RGB_avx2(const img::img_type& dst,
                                                   const img::img_type& src);

// "YV12" <- "YU8p": luma copied, chroma averaged over 2 x 2 blocks (portable: truncated mean of
// four; vector, width at least 32: rounded mean of the rounded vertical means).
yuv_transform_func get_transform_YUV8p_to_YV12_c(const img::img_type& dst,
                                                 const img::img_type& src);
yuv_transform_func get_transform_YUV8p_to_YV12_sse41(const img::img_type& dst,
                                                     const img::img_type& src);

} // namespace img_filter::transform::yuv
