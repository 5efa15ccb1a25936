// A small kernel library for the loader tests: it exports the kernel libraries' entry point
// (unless built with TEST_NO_ENTRY_POINT) and offers one conversion kernel that marks the
// first destination byte with TEST_MODULE_MARK, for destinations at least TEST_MIN_WIDTH wide.

#include "img/dll_export.h"

namespace {

void mark_kernel(img::img_descriptor dst, img::img_descriptor /*src*/) {
    dst.planes[0].data[0] = TEST_MODULE_MARK;
}

img::dll_export::image_transform_kernel get_mark_kernel(img::img_type dst, img::img_type /*src*/) {
    return dst.dim.cx >= TEST_MIN_WIDTH ? &mark_kernel : nullptr;
}

img::dll_export::func_list get_list() {
    img::dll_export::func_list list;
    list.cpu_mask = TEST_MODULE_MASK;
    list.get_image_transform_func = &get_mark_kernel;
    return list;
}

} // namespace

extern "C" {

#ifdef TEST_NO_ENTRY_POINT
__attribute__((visibility("default"))) void* test_kernel_module_list() {
    return reinterpret_cast<void*>(&get_list);
}
#else
__attribute__((visibility("default"))) void*
varnis_img_filter_get_function_address(const char* name) {
    return img::dll_export::is_func_list_name(name) ? reinterpret_cast<void*>(&get_list) : nullptr;
}
#endif

__attribute__((visibility("default"))) int test_kernel_module_mark() {
    return TEST_MODULE_MARK;
}
}
