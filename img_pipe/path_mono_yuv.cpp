// Mono, packed YUV and BGR copy paths.

#include "auto_alg/empia_fix.h"
#include "img/img_helper.h"
#include "img/scope_profiler.h"
#include "img_filter/pixelfix/k7m2_pixelfix.h"
#include "img_pipe/stage_functions.h"
#include "img_pipe/transform_paths.h"

#include <algorithm>

namespace img_pipe {

using img::fourcc;
using scope = scope_profiler::scope;

namespace transform_helper {

// Maps the brightness setting to the luma offset the brightness/contrast kernel takes. Negative
// values become 0 and values above 255 count as 255, so the result lies in [0, 255/256]. For
// example, 128 gives 0.5.
float luma_brightness(std::int32_t brightness) noexcept {
    return brightness < 0 ? 0.f : static_cast<float>(std::min(brightness, 255)) / 256.f;
}

// Maps the contrast setting to the kernel's contrast factor. Anything below -64 becomes -0.25, and
// values above 255 count as 255. The two branches meet at -64, which gives -64/256 = -0.25 either
// way, so the result runs continuously from -0.25 to 255/256. For example, -32 gives -0.125.
float luma_contrast(std::int32_t contrast) noexcept {
    return contrast < -64 ? -0.25f : static_cast<float>(std::min(contrast, 255)) / 256.f;
}

// True when any step of the in-place mono chain in apply_yXX_mono_inplace_params has work to do.
// Sharpness and denoise are left out because the callers run them separately, into another image.
bool mono_chain_needed(const img::img_transform_params& p) noexcept {
    return p.smooth_2x2 || p.sensor_fix || p.pixel_fix || p.tonemapping_enable ||
           p.brightness != 0 || p.gamma != 1.f || p.contrast != 0;
}

// Brightness/contrast always runs, even for zero settings, because its kernel is looked up and
// called unconditionally. The gamma LUT from the state runs only when gamma differs from 1.
void apply_img_mono_params(transform_state& state, const img::img_descriptor& image,
                           const img::img_transform_params& params) {
    functions::apply_brightness_contrast_params(state, image, luma_brightness(params.brightness),
                                                luma_contrast(params.contrast));
    if (params.gamma != 1.f) {
        functions::apply_lut(state, image, state.get_lut_context(params.gamma));
    }
}

// Runs at most one of smoothing, sensor fix and pixel fix, in that priority order. Smoothing only
// acts on Y800, but for any other type it still prevents the sensor fix and pixel fix from
// running. Tone mapping and the mono brightness/contrast/gamma steps then always follow on the
// same image.
void apply_yXX_mono_inplace_params(transform_state& state, const img::img_descriptor& image,
                                   img::img_transform_params& params) {
    scope s("apply_yXX_mono_inplace_params");
    if (params.smooth_2x2) {
        if (image.type == fourcc::Y800) {
            functions::apply_2x2_smooth_y8(state, image);
        }
    } else if (params.sensor_fix) {
        scope fix("apply_empia_fix");
        // The white-balance gains are measured from the image itself, using the sample set the
        // state keeps for the sensor fix.
        const auto gains =
            img_filter::empia_fix::calc_empia_wb_values(image, state.sensor_fix_samples);
        // The same buffer is relabelled as Bayer cells, 8-bit RGGB for Y800 and RG16 otherwise, so
        // the white-balance kernel scales each cell position with its own gain.
        img::img_descriptor cells = image;
        cells.type = image.type == fourcc::Y800 ? fourcc::RGGB : fourcc::RG16;
        functions::apply_whitebalance(state, cells, gains);
    } else if (params.pixel_fix) {
        const auto bytes = img_filter::k7m2_pixelfix::get_scratch_space_size(
            img::make_img_type(image.type, image.dim));
        // The scratch size comes from the pixel-fix library for this type and dimensions; the
        // *_info functions reserve the same amount.
        void* piece = state.alloc_scratch_ptr(bytes);
        functions::apply_k7m2_pixelfix(state, image, piece, bytes);
    }
    apply_tonemapping(state, image, params);
    apply_img_mono_params(state, image, params);
}

void apply_img_yuvp_params(transform_state& state, const img::img_descriptor& image,
                           const img::img_transform_params& params) {
    scope s("apply_img_yuvp_params");
    // Only the planar YUV types carry chroma here. Saturation is clamped to [0, 4] and hue to [-1,
    // 1] before they reach the kernel.
    if (image.type == fourcc::YU8p || image.type == fourcc::YUGp) {
        functions::apply_saturation_hue_params(state, image,
                                               std::clamp(params.saturation, 0.f, 4.f),
                                               std::clamp(params.hue, -1.f, 1.f));
    }
}

namespace {

// The image to change in place: the source itself, or a scratch copy when it is read-only.
img::img_descriptor writable_source(transform_state& state, const img::img_descriptor& src) {
    // A writable source is returned as a copy of its descriptor, so the in-place steps change the
    // caller's buffer.
    if ((src.flags & img::desc_flags::read_only) == 0) {
        return src;
    }
    const auto copy = state.alloc_scratch_img_descr(src.type, src.dim);
    img::memcpy_image(copy, src);
    return copy;
}

} // namespace

void transform_MONO8_to_BGRx(transform_state& state, const img::img_descriptor& dst,
                             const img::img_descriptor& src, img::img_transform_params& params) {
    scope s("transform_MONO8_to_BGRx");
    // work starts as the source and is only replaced by a writable copy or a sharpened image when
    // a step needs one. With neutral settings the source is converted directly.
    img::img_descriptor work = src;
    if (mono_chain_needed(params)) {
        work = writable_source(state, src);
        apply_yXX_mono_inplace_params(state, work, params);
    }
    if (params.sharpness != 0 || params.denoise != 0) {
        // Sharpening cannot run in place, so it writes a new scratch image of the same type, which
        // then becomes the input of the final conversion.
        const auto sharpened = state.alloc_scratch_img_descr(work.type, work.dim);
        apply_sharpness_denoise(state, sharpened, work, params.sharpness, params.denoise);
        work = sharpened;
    }
    (void)functions::transform_image(state, dst, work);
}

} // namespace transform_helper

namespace {

using namespace transform_helper;

void transform_Mono8or16_to_Mono8or16(transform_state& state, const img::img_descriptor& dst,
                                      const img::img_descriptor& src,
                                      img::img_transform_params& params) {
    scope s("transform_Mono8or16_to_Mono8or16");
    // With sharpening, the in-place chain runs on the source (or its copy) and the sharpen step
    // writes the result into dst.
    if (params.sharpness != 0 || params.denoise != 0) {
        img::img_descriptor work = src;
        if (mono_chain_needed(params)) {
            work = writable_source(state, src);
            apply_yXX_mono_inplace_params(state, work, params);
        }
        apply_sharpness_denoise(state, dst, work, params.sharpness, params.denoise);
    } else {
        // Without sharpening, dst receives a copy and the chain runs on dst itself. That chain
        // always includes the brightness/contrast kernel, even when mono_chain_needed is false.
        img::memcpy_image(dst, src);
        apply_yXX_mono_inplace_params(state, dst, params);
    }
}

void transform_MonoXX_to_BGRA32(transform_state& state, const img::img_descriptor& dst,
                                const img::img_descriptor& src, img::img_transform_params& params) {
    scope s("transform_MonoXX_to_BGRA32");
    img::img_descriptor mono8 = src;
    // A non-Y800 source is first converted into a Y800 scratch image, so the 8-bit path below
    // handles every mono depth.
    if (src.type != fourcc::Y800) {
        mono8 = state.alloc_scratch_img_descr(fourcc::Y800, src.dim);
        (void)functions::transform_image(state, mono8, src);
    }
    transform_MONO8_to_BGRx(state, dst, mono8, params);
}

void transform_MonoXX_to_Mono8or16(transform_state& state, const img::img_descriptor& dst,
                                   const img::img_descriptor& src,
                                   img::img_transform_params& params) {
    scope s("transform_MonoXX_to_Mono8or16");
    const bool sharpen = params.sharpness != 0 || params.denoise != 0;
    // The conversion goes straight into dst unless sharpening needs an intermediate image of dst's
    // type and size to read from.
    const auto target = sharpen ? state.alloc_scratch_img_descr(dst.type, dst.dim) : dst;
    (void)functions::transform_image(state, target, src);
    apply_yXX_mono_inplace_params(state, target, params);
    if (sharpen) {
        apply_sharpness_denoise(state, dst, target, params.sharpness, params.denoise);
    }
}

void transform_yuv_to_yuv_via_yuv8p(transform_state& state, const img::img_descriptor& dst,
                                    const img::img_descriptor& src,
                                    img::img_transform_params& params) {
    scope s("transform_yuv_to_yuv_via_yuv8p");
    const bool sharpen = params.sharpness != 0 || params.denoise != 0;
    // With every colour and luma setting neutral, the frame is copied unchanged and no planar
    // intermediate is made.
    if (params.brightness == 0 && params.contrast == 0 && params.saturation == 1.f &&
        params.hue == 0.f && !sharpen && params.gamma == 1.f) {
        img::memcpy_image(dst, src);
        return;
    }
    // The steps run in this order on an 8-bit planar copy: saturation/hue, brightness/contrast,
    // gamma, then sharpening. The result is converted into dst's format.
    auto planar = state.alloc_scratch_img_descr(fourcc::YU8p, src.dim);
    (void)functions::transform_image(state, planar, src);
    apply_img_yuvp_params(state, planar, params);
    functions::apply_brightness_contrast_params(state, planar, luma_brightness(params.brightness),
                                                luma_contrast(params.contrast));
    if (params.gamma != 1.f) {
        functions::apply_lut(state, planar, state.get_lut_context(params.gamma));
    }
    if (sharpen) {
        const auto sharpened = state.alloc_scratch_img_descr(fourcc::YU8p, src.dim);
        apply_sharpness_denoise(state, sharpened, planar, params.sharpness, params.denoise);
        planar = sharpened;
    }
    transform_yuvXp_to_out(state, dst, planar);
}

void transform_bgr_to_bgr(transform_state&, const img::img_descriptor& dst,
                          const img::img_descriptor& src, img::img_transform_params&) {
    scope s("transform_bgr_to_bgr");
    // Turned whatever the destination's orientation flag says.
    img::img_descriptor turned = dst;
    // Clearing the flag keeps the descriptor from carrying an earlier orientation state;
    // flip_img_in_dst_if_needed then compares dst's format with that of a default-constructed
    // descriptor.
    turned.flags &= ~img::desc_flags::orientation_handled;
    turned = functions::flip_img_in_dst_if_needed(turned, img::img_descriptor{});
    img::memcpy_image(turned, src);
}

// Declares support for brightness/contrast, sharpness/denoise, gamma and tone mapping; the mono
// paths honour exactly these settings.
img::transform_params_support flags_3_to_6() noexcept {
    img::transform_params_support s;
    s.brightness_contrast = s.sharpness_denoise = s.gamma = s.tonemapping = true;
    return s;
}

// The pixel-fix and tone-mapping scratch sizes are added together, because both steps can run on
// one frame, each with its own allocation.
std::size_t pixelfix_and_tonemapping_scratch(const img::img_type& dst) {
    return static_cast<std::size_t>(img_filter::k7m2_pixelfix::get_scratch_space_size(dst)) +
           tonemapping_scratch(dst);
}

} // namespace

impl::pipe_info transform_Mono8or16_to_Mono8or16_info(const img::img_type& dst,
                                                      const img::img_type& src) {
    // src.buffer_length reserves room for the writable copy of a read-only source.
    return {&transform_Mono8or16_to_Mono8or16, flags_3_to_6(),
            pixelfix_and_tonemapping_scratch(dst) + src.buffer_length};
}

impl::pipe_info transform_MONO8_to_BGRx_info(const img::img_type& dst, const img::img_type&) {
    // The extra 2 * pixel_count covers two single-byte-per-pixel images: the writable Y800 copy
    // and the sharpened image.
    return {&transform_helper::transform_MONO8_to_BGRx, flags_3_to_6(),
            pixelfix_and_tonemapping_scratch(dst) + 2 * pixel_count(dst)};
}

impl::pipe_info transform_MonoXX_to_BGRA32_info(const img::img_type& dst, const img::img_type&) {
    // One pixel_count more than the BGRx path, for the Y800 image that non-Y800 sources are first
    // converted into.
    return {&transform_MonoXX_to_BGRA32, flags_3_to_6(),
            pixelfix_and_tonemapping_scratch(dst) + 3 * pixel_count(dst)};
}

impl::pipe_info transform_MonoXX_to_Mono8or16_info(const img::img_type& dst, const img::img_type&) {
    // dst.buffer_length is the intermediate of dst's type that the conversion writes into when
    // sharpening follows.
    return {&transform_MonoXX_to_Mono8or16, flags_3_to_6(),
            pixelfix_and_tonemapping_scratch(dst) + dst.buffer_length};
}

impl::pipe_info transform_yuv_to_yuv_via_yuv8p_info(const img::img_type& dst,
                                                    const img::img_type&) {
    img::transform_params_support s;
    s.saturation_hue = s.brightness_contrast = s.sharpness_denoise = true;
    // Two YU8p scratch images can be allocated, the planar copy and the sharpened one, and 6 *
    // pixel_count reserves for both.
    return {&transform_yuv_to_yuv_via_yuv8p, s, 6 * pixel_count(dst)};
}

impl::pipe_info transform_bgr_to_bgr_info(const img::img_type&, const img::img_type&) {
    // A plain, oriented copy: no settings are supported and no scratch is used.
    return {&transform_bgr_to_bgr, {}, 0};
}

} // namespace img_pipe
