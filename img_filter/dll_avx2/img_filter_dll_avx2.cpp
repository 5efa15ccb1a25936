// Entry point and kernel-getter list of libvarnis_img_filter_dll_avx2.so, the kernel library
// for processors with AVX2 and FMA. The plug-in's loader opens it only when the processor has
// both; its mask names AVX2.

#include "img/cpu_features.h"
#include "img/dll_export.h"
#include "img_filter/demosaic_edge/by_edge.h"
#include "img_filter/demosaic_mtx/by_matrix.h"
#include "img_filter/polarization/polarization.h"
#include "img_filter/pwl/transform_pwl.h"
#include "img_filter/sharpness/sharpness_denoise.h"
#include "img_filter/tonemap/tonemapping.h"
#include "img_filter/yuv_convert/transform_yuv.h"

namespace img::dll_export {
namespace {

// Slot 6 asks these getters in order; they serve disjoint sources ("YUGp", "YU8p", the
// polarization mosaics), so the order only decides how many are asked.
constexpr image_transform_getter avx2_image_transform_getters[] = {
    &img_filter::transform::yuv::get_transform_yuv16p_to_dst_function_avx2,
    &img_filter::transform::yuv::get_transform_YUV8p_to_RGB_avx2,
    &img_filter::polarization::get_transform_func_avx2,
};

image_transform_kernel avx2_get_image_transform_func(img_type dst, img_type src) {
    for (auto getter : avx2_image_transform_getters) {
        if (auto kernel = getter(dst, src)) {
            return kernel;
        }
    }
    return nullptr;
}

func_list avx2_get_func_list() {
    func_list list;
    list.cpu_mask = img::cpu::cpu_avx2;
    list.get_transform_bayer_to_dst =
        &img_filter::transform::by_matrix::get_transform_bayer_to_dst_avx2; // 1
    list.get_transform_by8_to_dst =
        &img_filter::transform::by_edge::get_transform_by8_to_dst_avx2;                      // 2
    list.get_sharpness_denoise = &img_filter::sharpness_denoise::get_sharpness_denoise_avx2; // 3
    list.get_tonemapping_function = &img_filter::tonemapping::get_transform_function_avx2;   // 4
    list.get_image_transform_func = &avx2_get_image_transform_func;                          // 6
    list.get_transform_fccfloat_to_fcc8 =
        &img_filter::transform::pwl::get_transform_fccfloat_to_fcc8_avx2_v0; // 13
    return list; // every other slot stays null
}

} // namespace
} // namespace img::dll_export

VARNIS_IMG_FILTER_EXPORT void* varnis_img_filter_get_function_address(const char* name) {
    return img::dll_export::is_func_list_name(name)
               ? reinterpret_cast<void*>(&img::dll_export::avx2_get_func_list)
               : nullptr;
}
