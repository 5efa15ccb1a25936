// Entry point and kernel-getter list of libvarnis_img_filter_dll_avx1.so, the kernel library
// for processors with AVX: its own AVX matrix demosaic and the SSE4.1 edge-directed demosaic,
// sharpness and denoise and planar-YUV-to-RGB kernels, all built for AVX.

#include "img/cpu_features.h"
#include "img/dll_export.h"
#include "img_filter/demosaic_edge/by_edge.h"
#include "img_filter/demosaic_mtx/by_matrix.h"
#include "img_filter/sharpness/sharpness_denoise.h"
#include "img_filter/yuv_convert/transform_yuv.h"

namespace img::dll_export {
namespace {

// Slot 6 looks only at the source: 16-bit planar YUV and 8-bit planar YUV have their getter
// here; every other source (the float planar one included) is left to the built-in modules.
image_transform_kernel avx1_get_image_transform_func(img_type dst, img_type src) {
    switch (src.type) {
    case fourcc::YUGp:
        return img_filter::transform::yuv::get_transform_yuv16p_to_dst_function_sse41(dst, src);
    case fourcc::YU8p:
        return img_filter::transform::yuv::get_transform_YUV8p_to_RGB_ssse3(dst, src);
    default:
        return nullptr;
    }
}

func_list avx1_get_func_list() {
    func_list list;
    list.cpu_mask = img::cpu::cpu_avx;
    list.get_transform_bayer_to_dst =
        &img_filter::transform::by_matrix::get_transform_bayer_to_dst_avx1; // 1
    list.get_transform_by8_to_dst =
        &img_filter::transform::by_edge::get_transform_by8_to_dst_sse41;                      // 2
    list.get_sharpness_denoise = &img_filter::sharpness_denoise::get_sharpness_denoise_sse41; // 3
    list.get_image_transform_func = &avx1_get_image_transform_func;                           // 6
    return list; // every other slot stays null
}

} // namespace
} // namespace img::dll_export

VARNIS_IMG_FILTER_EXPORT void* varnis_img_filter_get_function_address(const char* name) {
    return img::dll_export::is_func_list_name(name)
               ? reinterpret_cast<void*>(&img::dll_export::avx1_get_func_list)
               : nullptr;
}
