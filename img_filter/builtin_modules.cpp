// Kernel-getter lists of the two built-in modules (portable and SSE4.1) and their entry points.
//
// Each kernel family fills its own slot lines below when its getters land; a slot left at
// nullptr means the module offers nothing for that step and the dispatcher asks the next module.
// Getters put into a list must have exactly the slot's type of img/dll_export.h.

#include "img/cpu_features.h"
#include "img/dll_export.h"

// Kernel families (one include line per family).
#include "img_filter/demosaic_edge/by_edge.h"
#include "img_filter/demosaic_mtx/by_matrix.h"
#include "img_filter/depth/transform_fcc8_fcc16.h"
#include "img_filter/hsv/transform_hsv.h"
#include "img_filter/mono/transform_mono_to_bgr.h"
#include "img_filter/pixelfix/k7m2_pixelfix.h"
#include "img_filter/polarization/polarization.h"
#include "img_filter/pwl/transform_pwl.h"
#include "img_filter/sharpness/sharpness_denoise.h"
#include "img_filter/smooth/smooth_2x2.h"
#include "img_filter/tonemap/tonemapping.h"
#include "img_filter/unpack/fcc1x_packed.h"
#include "img_filter/whitebalance/whitebalance.h"
#include "img_filter/yuv_adjust/yuv_planar.h"
#include "img_filter/yuv_convert/transform_yuv.h"

namespace img::dll_export {

namespace {

// Slot 6 of each module asks these conversion getters in order and returns the first kernel.
// Entries still null are skipped.

// Portable module, 13 getters.
constexpr image_transform_getter c_image_transform_getters[] = {
    &img_filter::transform::get_transform_fcc8_to_fcc16_c,               // 8 to 16 bit
    &img_filter::transform::get_transform_fcc16_to_fcc8_c,               // 16 to 8 bit
    &img_filter::transform::yuv::get_transform_yuv16p_to_dst_function_c, // 16-bit planar YUV to RGB
    &img_filter::transform::yuv::get_transform_Y411_YUV8p_c,   // Y411 and planar 8-bit YUV
    &img_filter::transform::yuv::get_transform_YUY2_YUV8p_c,   // YUY2 and planar 8-bit YUV
    &img_filter::transform::yuv::get_transform_YUV8p_to_RGB_c, // planar 8-bit YUV to RGB
    &img_filter::transform::fcc1x_packed::
        get_transform_fcc10or12_packed_to_fcc16_c, // packed 10/12 bit to 16 bit
    &img_filter::transform::fcc1x_packed::get_transform_fcc10or12_packed_to_fcc8_c, // packed 10/12
                                                                                    // bit to 8 bit
    &img_filter::polarization::get_transform_func_c,    // polarization pattern conversions
    &img_filter::transform::get_transform_hsv_to_rgb_c, // HSV to RGB
    &img_filter::transform::pwl::get_transform_pwl_to_fccfloat_c, // PWL to float
    &img_filter::transform::yuv::get_transform_YUV8p_to_YV12_c,   // planar 8-bit YUV to YV12
    &img_filter::transform::get_transform_mono_to_bgr_c,          // mono to BGR
};

// SSE4.1 module, 12 getters.
constexpr image_transform_getter sse41_image_transform_getters[] = {
    &img_filter::transform::get_transform_fcc8_to_fcc16_sse41,               // 8 to 16 bit
    &img_filter::transform::get_transform_fcc16_to_fcc8_sse41,               // 16 to 8 bit
    &img_filter::transform::yuv::get_transform_yuv16p_to_dst_function_sse41, // 16-bit planar YUV to
                                                                             // RGB
    &img_filter::transform::yuv::get_transform_Y411_YUV8p_ssse3,   // Y411 and planar 8-bit YUV
    &img_filter::transform::yuv::get_transform_YUY2_YUV8p_sse41,   // YUY2 and planar 8-bit YUV
    &img_filter::transform::yuv::get_transform_YUV8p_to_RGB_ssse3, // planar 8-bit YUV to RGB
    &img_filter::transform::fcc1x_packed::
        get_transform_fcc10or12_packed_to_fcc16_ssse3, // packed 10/12 bit to 16 bit
    &img_filter::transform::fcc1x_packed::
        get_transform_fcc10or12_packed_to_fcc8_ssse3,        // packed 10/12 bit to 8 bit
    &img_filter::polarization::get_transform_func_sse41,     // polarization pattern conversions
    &img_filter::transform::get_transform_mono_to_bgr_sse41, // mono to BGR
    &img_filter::transform::get_transform_hsv_to_rgb_sse41,  // HSV to RGB
    &img_filter::transform::yuv::get_transform_YUV8p_to_YV12_sse41, // planar 8-bit YUV to YV12
};

template <std::size_t N>
image_transform_kernel ask_in_order(const image_transform_getter (&getters)[N], const img_type& dst,
                                    const img_type& src) {
    for (auto getter : getters) {
        if (getter == nullptr) {
            continue;
        }
        if (auto kernel = getter(dst, src)) {
            return kernel;
        }
    }
    return nullptr;
}

// Slot 14 (portable module only): PWL to float with white balance first, then PWL12 to 8 bit.
constexpr image_transform_param_getter c_pwl_to_fccfloat_wb_getter =
    &img_filter::transform::pwl::get_transform_pwl_to_fccfloat_wb_c;
constexpr image_transform_param_getter c_pwl12_to_fcc8_getter =
    &img_filter::transform::pwl::get_transform_pwl12_to_fcc8_c;

// Slot 5: the pixel-fix kernel serves every image type (it checks the format itself).
constexpr k7m2_apply_kernel c_k7m2_apply_kernel =
    &img_filter::k7m2_pixelfix::apply_pixelfix_inplace_c;
constexpr k7m2_apply_kernel sse41_k7m2_apply_kernel =
    &img_filter::k7m2_pixelfix::apply_pixelfix_inplace_sse4_1_v0;

// Slot 7: the 2 by 2 smoothing kernel serves every image type.
constexpr apply_2x2_smooth_y8_kernel c_apply_2x2_smooth_y8_kernel =
    &img_filter::smooth_2x2::apply_y8_c;
constexpr apply_2x2_smooth_y8_kernel ssse3_apply_2x2_smooth_y8_kernel =
    &img_filter::smooth_2x2::apply_y8_ssse3;

image_transform_kernel c_func_get_image_transform_func(img_type dst, img_type src) {
    return ask_in_order(c_image_transform_getters, dst, src);
}

image_transform_kernel sse4_1_get_image_transform_func(img_type dst, img_type src) {
    return ask_in_order(sse41_image_transform_getters, dst, src);
}

image_transform_param_kernel c_func_get_image_transform_param_func(img_type dst, img_type src) {
    if (auto kernel = c_pwl_to_fccfloat_wb_getter(dst, src)) {
        return kernel;
    }
    return c_pwl12_to_fcc8_getter(dst, src);
}

k7m2_apply_kernel c_func_get_k7m2_apply_func(img_type) {
    return c_k7m2_apply_kernel;
}

k7m2_apply_kernel sse4_1_get_k7m2_apply_func(img_type) {
    return sse41_k7m2_apply_kernel;
}

apply_2x2_smooth_y8_kernel c_func_get_apply_2x2_smooth_y8_func(img_type) {
    return c_apply_2x2_smooth_y8_kernel;
}

apply_2x2_smooth_y8_kernel ssse3_get_apply_2x2_smooth_y8_func(img_type) {
    return ssse3_apply_2x2_smooth_y8_kernel;
}

func_list c_get_func_list() {
    func_list list;
    list.cpu_mask = img::cpu::cpu_base;
    list.get_transform_bayer_to_dst =
        &img_filter::transform::by_matrix::get_transform_bayer_to_dst_c; // 1: matrix demosaic
    list.get_transform_by8_to_dst =
        &img_filter::transform::by_edge::get_transform_by8_to_dst_c; // 2: edge-directed demosaic
    list.get_sharpness_denoise = &img_filter::sharpness_denoise::get_sharpness_denoise_c; // 3
    list.get_tonemapping_function = &img_filter::tonemapping::get_transform_function_c;   // 4
    list.get_k7m2_apply_func = &c_func_get_k7m2_apply_func;                               // 5
    list.get_image_transform_func = &c_func_get_image_transform_func;                     // 6
    list.get_apply_2x2_smooth_y8_func = &c_func_get_apply_2x2_smooth_y8_func;             // 7
    list.get_apply_wb_func = &img_filter::whitebalance::get_apply_img_c;       // 8: white balance
    list.get_apply_y_params = &img_filter::yuv_planar::get_apply_y_params_c;   // 9
    list.get_apply_uv_params = &img_filter::yuv_planar::get_apply_uv_params_c; // 10
    list.get_transform_vis_func = &img_filter::polarization::get_transform_vis_func_c; // 11
    list.get_transform_pol_accu = &img_filter::polarization::get_transform_pol_accu_c; // 12
    list.get_transform_fccfloat_to_fcc8 =
        &img_filter::transform::pwl::get_transform_fccfloat_to_fcc8_c; // 13: float to 8 bit
    list.get_image_transform_param_func = &c_func_get_image_transform_param_func; // 14
    return list;
}

func_list sse41_get_func_list() {
    func_list list;
    list.cpu_mask = img::cpu::cpu_sse41;
    list.get_transform_bayer_to_dst =
        &img_filter::transform::by_matrix::get_transform_bayer_to_dst_sse41; // 1: matrix demosaic
    list.get_transform_by8_to_dst =
        &img_filter::transform::by_edge::get_transform_by8_to_dst_sse41; // 2: edge-directed
                                                                         // demosaic
    list.get_sharpness_denoise = &img_filter::sharpness_denoise::get_sharpness_denoise_sse41;  // 3
    list.get_tonemapping_function = &img_filter::tonemapping::get_transform_function_sse41_v0; // 4
    list.get_k7m2_apply_func = &sse4_1_get_k7m2_apply_func;                                    // 5
    list.get_image_transform_func = &sse4_1_get_image_transform_func;                          // 6
    list.get_apply_2x2_smooth_y8_func = &ssse3_get_apply_2x2_smooth_y8_func;                   // 7
    list.get_apply_wb_func = &img_filter::whitebalance::get_apply_img_sse41; // 8: white balance
    list.get_apply_y_params = &img_filter::yuv_planar::get_apply_y_params_sse4_1;          // 9
    list.get_apply_uv_params = &img_filter::yuv_planar::get_apply_uv_params_sse4_1;        // 10
    list.get_transform_vis_func = &img_filter::polarization::get_transform_vis_func_sse41; // 11
    list.get_transform_pol_accu = &img_filter::polarization::get_transform_pol_accu_sse41; // 12
    list.get_transform_fccfloat_to_fcc8 =
        &img_filter::transform::pwl::get_transform_fccfloat_to_fcc8_sse41_v0; // 13: float to 8 bit
    list.get_image_transform_param_func = nullptr; // 14: the portable module only
    return list;
}

} // namespace

namespace c {
void* get_function_address(const char* name) {
    return is_func_list_name(name) ? reinterpret_cast<void*>(&c_get_func_list) : nullptr;
}
} // namespace c

namespace sse4_1 {
void* get_function_address(const char* name) {
    return is_func_list_name(name) ? reinterpret_cast<void*>(&sse41_get_func_list) : nullptr;
}
} // namespace sse4_1

} // namespace img::dll_export
