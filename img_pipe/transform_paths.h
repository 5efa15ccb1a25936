#pragma once

// The transform paths of the path table, their info functions and the helpers the paths share.
// Only the path table and the tests use this header.

#include "img_pipe/transform_pipe.h"

namespace img_pipe {

// Info functions: path function, support flags and scratch bytes for a pair of types.
impl::pipe_info transform_by8_to_bgr_info(const img::img_type& dst, const img::img_type& src);
impl::pipe_info transform_fcc10or12_to_fcc8or16_info(const img::img_type& dst,
                                                     const img::img_type& src);
impl::pipe_info transform_byXX_to_raw_info(const img::img_type& dst, const img::img_type& src);
impl::pipe_info transform_by10or12or16_to_bgra64_info(const img::img_type& dst,
                                                      const img::img_type& src);
impl::pipe_info transform_by10or12or16_to_bgra32_info(const img::img_type& dst,
                                                      const img::img_type& src);
impl::pipe_info transform_Mono8or16_to_Mono8or16_info(const img::img_type& dst,
                                                      const img::img_type& src);
impl::pipe_info transform_MONO8_to_BGRx_info(const img::img_type& dst, const img::img_type& src);
impl::pipe_info transform_MonoXX_to_BGRA32_info(const img::img_type& dst, const img::img_type& src);
impl::pipe_info transform_MonoXX_to_Mono8or16_info(const img::img_type& dst,
                                                   const img::img_type& src);
impl::pipe_info transform_yuv_to_yuv_via_yuv8p_info(const img::img_type& dst,
                                                    const img::img_type& src);
impl::pipe_info transform_bgr_to_bgr_info(const img::img_type& dst, const img::img_type& src);
impl::pipe_info transform_pwl_bayer_to_float_image_info(const img::img_type& dst,
                                                        const img::img_type& src);
impl::pipe_info transform_pwl_bayer_to_x_info(const img::img_type& dst, const img::img_type& src);
impl::pipe_info transform_polarization_img_to_XX_info(const img::img_type& dst,
                                                      const img::img_type& src);

namespace transform_helper {

// White-balance request of the parameters: gains clamped to [0, 4] when apply is set,
// otherwise {false, 1, 1, 1, 1}.
img::whitebalance_params make_wb_request(const img::whitebalance_params& wb) noexcept;
// The formats the white-balance stage runs on.
bool is_wb_format(img::fourcc fcc) noexcept;
// Whether the white-balance stage would change samples of an image of format fcc: false when
// the request is off, the format is not balanced, or every gain leaves its samples as they are.
bool wb_changes_samples(img::fourcc fcc, const img::whitebalance_params& wb) noexcept;
// The 8-bit and 16-bit Bayer codes of the colour order of a Bayer (or PWL) code.
img::fourcc bayer8_twin(img::fourcc fcc) noexcept;
img::fourcc bayer16_twin(img::fourcc fcc) noexcept;
// Luma brightness and contrast values of the mono and YUV paths.
float luma_brightness(std::int32_t brightness) noexcept;
float luma_contrast(std::int32_t contrast) noexcept;
// Q6 edge-demosaic matrix from a float matrix value: clamped to [-1, 4], times 64, truncated.
std::int16_t edge_matrix_value(float value) noexcept;

// Scratch sizes of the info functions, in named pieces (the state rounds every piece it hands
// out up to the scratch alignment; scratch_bytes_for adds room for that).
// Pixels of an image (0 for a negative size).
std::size_t pixel_count(const img::img_type& t) noexcept;
// Tone mapping's scratch for an image of type t.
std::size_t tonemapping_scratch(const img::img_type& t);
// What transform_bayer8_to_bgr_helper may take for a destination dst and a source src: tone
// mapping's scratch, two "YU8p" images of 3 bytes a pixel (the matrix demosaic's output and its
// sharpened twin) and a writable copy of a read-only source.
std::size_t bayer8_to_bgr_scratch(const img::img_type& dst, const img::img_type& src);

void transform_bayer8_to_bgr(transform_state& state, const img::img_descriptor& dst,
                             const img::img_descriptor& src, img::img_transform_params& params);
void transform_bayer8_to_bgr_helper(transform_state& state, const img::img_descriptor& dst,
                                    const img::img_descriptor& src,
                                    img::img_transform_params& params, bool wb_done,
                                    bool tonemapping_done);
void transform_by_to_out(transform_state& state, const img::img_descriptor& dst,
                         const img::img_descriptor& src, const img::img_transform_params& params);
void apply_sharpness_denoise(transform_state& state, const img::img_descriptor& dst,
                             const img::img_descriptor& src, int sharpness, int denoise);
void transform_yuvXp_to_out(transform_state& state, const img::img_descriptor& dst,
                            const img::img_descriptor& src);
void apply_tonemapping(transform_state& state, const img::img_descriptor& image,
                       img::img_transform_params& params);
void apply_wb(transform_state& state, const img::img_descriptor& image,
              const img::img_transform_params& params);
void apply_wb(transform_state& state, const img::img_descriptor& image,
              const img::whitebalance_params& wb);

void transform_MONO8_to_BGRx(transform_state& state, const img::img_descriptor& dst,
                             const img::img_descriptor& src, img::img_transform_params& params);
bool mono_chain_needed(const img::img_transform_params& params) noexcept;
void apply_yXX_mono_inplace_params(transform_state& state, const img::img_descriptor& image,
                                   img::img_transform_params& params);
void apply_img_mono_params(transform_state& state, const img::img_descriptor& image,
                           const img::img_transform_params& params);
void apply_img_yuvp_params(transform_state& state, const img::img_descriptor& image,
                           const img::img_transform_params& params);

// The four single-plane views of a planar ADI image made from a colour polarization source.
struct adi_plane_views {
    img::img_descriptor view[4];
};
adi_plane_views transform_polarization_bayerXX_to_ADI_planes(transform_state& state,
                                                             const img::img_descriptor& src);

} // namespace transform_helper

} // namespace img_pipe
