#pragma once

// Stage functions: the only way the transform paths reach kernels. Each opens a profiler scope,
// turns the destination upside down where source and destination store their lines in
// opposite orders (oriented stages), finds its kernel for the image types and runs it, on the
// calling thread or in horizontal slices on the work pool (sliced stages). A stage whose kernel
// is missing writes nothing.

#include "img/img_type.h"
#include "img/transform_params.h"
#include "img_filter/demosaic_edge/by_edge.h"
#include "img_filter/demosaic_mtx/by_matrix.h"
#include "img_filter/lut/single_channel_lut.h"
#include "img_filter/pwl/transform_pwl.h"
#include "img_filter/tonemap/tonemapping.h"

#include <cstdint>

namespace img_pipe {
class transform_state;
}

namespace img_pipe::functions {

// "BGR3", "BGR4" and "RGB6" are bottom-up formats: when exactly one of dst and src is one, the
// destination turned upside down (flag bit 2 set); otherwise the destination unchanged.
img::img_descriptor flip_img_in_dst_if_needed(const img::img_descriptor& dst,
                                              const img::img_descriptor& src) noexcept;

// Default options of the matrix demosaic.
img_filter::transform::by_matrix::by_alg_options default_by_matrix_options() noexcept;

// Sliced, oriented. The two demosaics serve frames of every size: odd widths and heights and
// frames smaller than any kernel's minimum are demosaiced as well (demosaic_sizes.h).
void transform_by_matrix_to_dst(transform_state& state, const img::img_descriptor& dst,
                                img::img_descriptor src,
                                const img_filter::transform::by_matrix::by_alg_options& options);
void transform_by_matrix_to_dst(transform_state& state, const img::img_descriptor& dst,
                                img::img_descriptor src);
void transform_by_edge_to_dst(transform_state& state, const img::img_descriptor& dst,
                              img::img_descriptor src,
                              const img_filter::transform::by_edge::options& options);
// Sliced.
void transform_sharpness_denoise(transform_state& state, const img::img_descriptor& dst,
                                 img::img_descriptor src, int sharpness, int denoise);
// Sliced, oriented; false when no module has a kernel for the pair.
bool transform_image(transform_state& state, const img::img_descriptor& dst,
                     img::img_descriptor src);
bool transform_image(transform_state& state, const img::img_descriptor& dst,
                     const img::img_descriptor& src, img_filter::filter_params& params);

// Once, on the calling thread.
void apply_tonemapping(transform_state& state, img::img_descriptor image,
                       const img_filter::tonemapping::tonemapping_factors& factors,
                       img_filter::tonemapping::detail::pow_lookup_table& table, void* scratch,
                       int scratch_bytes);
void apply_k7m2_pixelfix(transform_state& state, const img::img_descriptor& image, void* scratch,
                         std::uint64_t scratch_bytes);
void apply_2x2_smooth_y8(transform_state& state, img::img_descriptor image);
void apply_whitebalance(transform_state& state, const img::img_descriptor& image,
                        const img::whitebalance_params& wb);
// A copy of src (same type and size) into dst, white-balanced: one pass over the frame, in
// slices. Without a white-balance kernel for the type, dst is a plain copy.
void copy_and_apply_whitebalance(transform_state& state, const img::img_descriptor& dst,
                                 const img::img_descriptor& src,
                                 const img::whitebalance_params& wb);
void apply_brightness_contrast_params(transform_state& state, const img::img_descriptor& image,
                                      float brightness, float contrast);
void apply_saturation_hue_params(transform_state& state, const img::img_descriptor& image,
                                 float saturation, float hue);
void transform_pol_fmt_to_visualization(transform_state& state, const img::img_descriptor& dst,
                                        img::img_descriptor src,
                                        img::polarization_visualization mode);
void transform_pol_accu_adi_rgb(transform_state& state, const img::img_descriptor& dst,
                                img::img_descriptor first, img::img_descriptor second,
                                img::img_descriptor third);
void transform_pwl_fccfloat_to_fcc8(transform_state& state, const img::img_descriptor& dst,
                                    img::img_descriptor src,
                                    const img::pwl_transform_params& params);
void apply_lut(transform_state& state, const img::img_descriptor& image,
               const img::single_channel_lut& lut);
void unpack_rle_compressed(transform_state& state, const img::img_descriptor& dst,
                           img::img_descriptor src);

} // namespace img_pipe::functions
