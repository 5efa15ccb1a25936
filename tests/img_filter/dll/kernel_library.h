#pragma once

// The kernel libraries as the tests reach them: opened from the build's plug-in folder, asked
// for their list through the one exported entry point. A library is opened only on a processor
// that can run it (its load-time code may already use its instruction set); tests of a library
// the processor lacks skip with a message.

#include "img/dll_export.h"
#include "img_pipe/modules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace kernel_library_test {

inline bool processor_has_avx2() {
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

inline bool processor_has_avx() {
    return __builtin_cpu_supports("avx");
}

inline std::string plugin_folder() {
    return CALIQO_BUILD_DIR "/lib/gstreamer-1.0/";
}

struct kernel_library {
    img_pipe::dll_module module;
    img::dll_export::get_function_address_fn entry_point = nullptr;
    img::dll_export::func_list list{};

    explicit kernel_library(const char* file_name)
        : module(img_pipe::dll_module::open(plugin_folder(), file_name)) {
        entry_point = reinterpret_cast<img::dll_export::get_function_address_fn>(
            module.get_func_address(img::dll_export::entry_point_symbol));
        if (entry_point == nullptr) {
            return;
        }
        if (auto* fill = entry_point(img::dll_export::func_list_name)) {
            list = reinterpret_cast<img::dll_export::get_func_list_fn>(fill)();
        }
    }

    // Getter of a slot (1 .. 14) as an untyped pointer.
    void* slot(int index) const {
        void* p = nullptr;
        std::memcpy(&p, reinterpret_cast<const char*>(&list) + index * sizeof(void*), sizeof p);
        return p;
    }
};

// Opened once per test run and kept, as the plug-in keeps them.
inline const kernel_library& avx2_library() {
    static const kernel_library lib("libvarnis_img_filter_dll_avx2.so");
    return lib;
}

inline const kernel_library& avx1_library() {
    static const kernel_library lib("libvarnis_img_filter_dll_avx1.so");
    return lib;
}

} // namespace kernel_library_test

#define SKIP_WITHOUT_AVX2()                                                                        \
    if (!kernel_library_test::processor_has_avx2())                                                \
    GTEST_SKIP() << "this processor lacks AVX2 or FMA: the AVX2 kernel library cannot run here"

#define SKIP_WITHOUT_AVX()                                                                         \
    if (!kernel_library_test::processor_has_avx())                                                 \
    GTEST_SKIP() << "this processor lacks AVX: the AVX kernel library cannot run here"
