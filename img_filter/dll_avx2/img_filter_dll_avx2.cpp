// Entry point and kernel-getter list of libvarnis_img_filter_dll_avx2.so, the kernel library
// for processors with AVX2 and FMA. The plug-in's loader opens it only when the processor has
// both; its mask names AVX2.

#include "img_filter/demosaic_edge/by_edge.h"
#include "img_filter/demosaic_mtx/by_matrix.h"
#include "img_pipe/img/cpu_features.h"
#include "img_pipe/img/dll_export.h"

namespace img::dll_export {
namespace {

func_list avx2_get_func_list() {
    func_list list;
    list.cpu_mask = img::cpu::cpu_avx2;
    list.get_transform_bayer_to_dst =
        &img_filter::transform::by_matrix::get_transform_bayer_to_dst_avx2; // 1
    list.get_transform_by8_to_dst =
        &img_filter::transform::by_edge::get_transform_by8_to_dst_avx2; // 2
    return list; // every other slot stays null
}

} // namespace
} // namespace img::dll_export

VARNIS_IMG_FILTER_EXPORT void* varnis_img_filter_get_function_address(const char* name) {
    return img::dll_export::is_func_list_name(name)
               ? reinterpret_cast<void*>(&img::dll_export::avx2_get_func_list)
               : nullptr;
}
