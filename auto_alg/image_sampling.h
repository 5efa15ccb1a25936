#pragma once

// Measuring the image on a sparse grid: the grid, the samplers of every supported source
// format, the colour matrix and white-balance gains applied to the samples, and the brightness
// and over-exposure figures of the samples.

#include "auto_alg/auto_alg_pass_itf.h"
#include "auto_alg/sample_points.h"
#include "img/img_type.h"
#include "img/pixel_types.h"

namespace auto_alg::impl {

// (column step, line step) of the grid; (0, 0) when the image is below 4 pixels either way.
img::dim calc_image_sample_step_dim(const img::img_type& image) noexcept;

// Formats the colour sampling can read.
bool can_auto_sample_by_img(img::fourcc fcc) noexcept;
bool can_auto_sample_by_imgu8(img::fourcc fcc) noexcept;

// Samples the image into `data` (float points for float Bayer and PWL sources, byte points
// otherwise); true when at least one point was taken. Never writes more points than the lists
// hold.
bool auto_sample_by_img(const img::img_descriptor& image, image_sampling_data& data) noexcept;

// The single samplers; the count is 0 when the image is too small or the format not handled.
void auto_sample_by_imgu8(const img::img_descriptor& image, auto_sample_points& points) noexcept;
void auto_sample_byfloat(const img::img_descriptor& image,
                         image_sampling_points_rgbf& points) noexcept;
void auto_sample_pwl_bayer(const img::img_descriptor& image,
                           image_sampling_points_rgbf& points) noexcept;

// Brightness of a mono image (on the upper 8 bits of each sample).
brightness_params auto_sample_mono_imgu8(const img::img_descriptor& image) noexcept;
brightness_params auto_sample_mono_img(const img::img_descriptor& image) noexcept;

// In-place corrections of the points: colour matrix (only when used), gains (skipped when all
// three are 1), or both in one loop (matrix first).
void apply_software_clrmtx_to_sampling_data(image_sampling_data& data,
                                            const color_matrix_params& mtx) noexcept;
void apply_software_wb_to_sampling_data(image_sampling_data& data,
                                        const wb_channel_factors& wb) noexcept;
void apply_software_params_to_sampling_data(image_sampling_data& data, const wb_channel_factors& wb,
                                            const color_matrix_params& mtx) noexcept;

// Brightness and over-exposed fraction of the points; (-1, -1) without points.
brightness_params calc_resulting_brightness_params(const image_sampling_data& data) noexcept;

// Colour matrix on one pixel: the byte form rounds half away from zero and clamps to 0..255,
// the float form clamps to 0..1.
img::pixel_type::B8G8R8 apply_color_matrix_c(const img::pixel_type::B8G8R8& pixel,
                                             const img::color_matrix_float& mtx) noexcept;
img::pixel_type::RGBf apply_color_matrix_c(const img::pixel_type::RGBf& pixel,
                                           const img::color_matrix_float& mtx) noexcept;
img::pixel_type::RGBf clip_RGBf_pixel_to_range(const img::pixel_type::RGBf& pixel) noexcept;

} // namespace auto_alg::impl
