#pragma once

// Matrix demosaic of 8-bit and 16-bit Bayer images.
//
// Every output channel of a pixel is one weighted sum of thirteen samples of its 5 by 5
// neighbourhood plus a constant. The weights depend on the pixel's Bayer phase and fold in
// the gains, the colour matrix, brightness, contrast, saturation, hue and the RGB or YUV
// output space. The pipeline reaches the kernels only through the getters below (slot 1 of
// the built-in modules' lists).

#include "img/img_type.h"

namespace img_filter::transform::by_matrix {

struct by_alg_options {
    float color_matrix[9] = {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f}; // row-major, 1.0 = unity
    bool use_color_matrix = false;   // else the diagonal of the gains alone
    float contrast = 0.f;            // 0 = unchanged
    float brightness = 0.f;          // 0 = unchanged
    float saturation = 1.f;          // 1 = unchanged
    float hue = 0.f;                 // 0 = unchanged; -1..1 for -180..180 degrees
    float gain[3] = {1.f, 1.f, 1.f}; // scale rows R, G, B of the colour matrix
};

// Converts one horizontal slice; source line t goes to destination line t (never flipped).
// Source flags bit 0/1 tell whether the two lines above/below the slice may be read.
using transform_function = void (*)(const img::img_descriptor& dst, const img::img_descriptor& src,
                                    const by_alg_options& opt);

// Both return null for every pair they do not serve. Sizes: equal, even width and height,
// width at least 6 ("YV12": 8) and height at least 4; the SSE4.1 getter also leaves widths
// below 20 (8-bit sources) or 12 (16-bit sources) to the portable module.
//   8-bit Bayer ("BA81", "GRBG", "RGGB", "GBRG") to "BGR3", "BGR4", "YU8p", "YV12";
//   16-bit Bayer ("BA16", "GB16", "BG16", "RG16") to "RGB6", "YUGp" and (portable only) "BGR4".
transform_function get_transform_bayer_to_dst_c(img::img_type dst, img::img_type src);
transform_function get_transform_bayer_to_dst_sse41(img::img_type dst, img::img_type src);

// Kernel libraries only (AVX2 with FMA, and AVX): the same pairs but "YV12", with widths from
// 20 (8-bit sources) or 12 (16-bit sources) on.
transform_function get_transform_bayer_to_dst_avx2(img::img_type dst, img::img_type src);
transform_function get_transform_bayer_to_dst_avx1(img::img_type dst, img::img_type src);

namespace functions {

void transform_by8_to_dst_by_mtx_c(const img::img_descriptor& dst, const img::img_descriptor& src,
                                   const by_alg_options& opt);
void transform_by8_to_yv12_by_mtx_c(const img::img_descriptor& dst, const img::img_descriptor& src,
                                    const by_alg_options& opt);
void transform_by16_to_dst_by_mtx_c(const img::img_descriptor& dst, const img::img_descriptor& src,
                                    const by_alg_options& opt);

// SSE4.1 variants (compiled with -msse4.1; only for processors that have it).
void transform_by8_to_dst_by_mtx_sse4_1_v0(const img::img_descriptor& dst,
                                           const img::img_descriptor& src,
                                           const by_alg_options& opt);
void transform_by8_to_yv12_by_mtx_sse41(const img::img_descriptor& dst,
                                        const img::img_descriptor& src, const by_alg_options& opt);
void transform_by16_to_dst_by_mtx_sse4_1_v0(const img::img_descriptor& dst,
                                            const img::img_descriptor& src,
                                            const by_alg_options& opt);

// Kernel-library variants: AVX2 with FMA, and AVX.
void transform_by8_to_dst_by_mtx_avx2_v0(const img::img_descriptor& dst,
                                         const img::img_descriptor& src, const by_alg_options& opt);
void transform_by16_to_dst_by_mtx_avx2_v0(const img::img_descriptor& dst,
                                          const img::img_descriptor& src,
                                          const by_alg_options& opt);
void transform_by8_to_dst_by_mtx_avx1_v0(const img::img_descriptor& dst,
                                         const img::img_descriptor& src, const by_alg_options& opt);
void transform_by16_to_dst_by_mtx_avx1_v0(const img::img_descriptor& dst,
                                          const img::img_descriptor& src,
                                          const by_alg_options& opt);

} // namespace functions

} // namespace img_filter::transform::by_matrix
