// The kernel libraries' entry point, their kernel-getter lists, the AVX library's conversion
// getter and the dispatch order the pipeline builds from them.

#include "tests/img_filter/dll/kernel_library.h"

#include "img/cpu_features.h"
#include "img/img_helper.h"
#include "img_filter/demosaic_edge/by_edge.h"
#include "img_filter/demosaic_mtx/by_matrix.h"
#include "img_pipe/dispatch.h"
#include "img_pipe/modules.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace kernel_library_test;
using img::fourcc;
namespace dx = img::dll_export;

// Every library this processor can run, with its name.
std::vector<std::pair<std::string, const kernel_library*>> runnable_libraries() {
    std::vector<std::pair<std::string, const kernel_library*>> libs;
    if (processor_has_avx2()) {
        libs.emplace_back("avx2", &avx2_library());
    }
    if (processor_has_avx()) {
        libs.emplace_back("avx1", &avx1_library());
    }
    return libs;
}

TEST(KernelLibraryEntryPoint, AnswersOnlyTheExactName) {
    SKIP_WITHOUT_AVX();
    for (const auto& [name, lib] : runnable_libraries()) {
        ASSERT_NE(lib->entry_point, nullptr) << name;
        EXPECT_NE(lib->entry_point("get_func_list"), nullptr) << name;
        for (const char* other :
             {"get_func_list_", "get_func_lis", "GET_FUNC_LIST", "", "get_func_list "}) {
            EXPECT_EQ(lib->entry_point(other), nullptr) << name << " answered \"" << other << "\"";
        }
    }
}

// Only the entry point is exported: the list fillers and the kernels stay inside the library, so
// the plug-in's own functions of the same names are never confused with them.
TEST(KernelLibraryEntryPoint, ExportsNothingElse) {
    SKIP_WITHOUT_AVX();
    const std::string path = plugin_folder() + "libvarnis_img_filter_dll_avx1.so";
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    EXPECT_NE(dlsym(handle, "varnis_img_filter_get_function_address"), nullptr);
    for (const char* hidden : {"avx1_get_func_list", "_ZN3img10dll_export19avx1_get_func_listEv",
                               "_ZN14by_matrix_impl19calc_by_mat_factorsERKN10img_"
                               "filter9transform9by_matrix14by_alg_optionsEN3img6fourccEf"}) {
        EXPECT_EQ(dlsym(handle, hidden), nullptr) << hidden;
    }
    dlclose(handle);
}

// Slots 1 .. 14 that hold a getter.
std::set<int> filled_slots(const kernel_library& lib) {
    std::set<int> slots;
    for (int i = 1; i < dx::func_list_slot_count; ++i) {
        if (lib.slot(i) != nullptr) {
            slots.insert(i);
        }
    }
    return slots;
}

TEST(KernelLibraryEntryPoint, Avx2ListHasItsMaskAndSlots) {
    SKIP_WITHOUT_AVX2();
    const auto& lib = avx2_library();
    EXPECT_EQ(lib.list.cpu_mask, 32u);
    EXPECT_EQ(filled_slots(lib), (std::set<int>{1, 2, 3, 4, 6, 13}));
}

TEST(KernelLibraryEntryPoint, AvxListHasItsMaskAndSlots) {
    SKIP_WITHOUT_AVX();
    const auto& lib = avx1_library();
    EXPECT_EQ(lib.list.cpu_mask, 16u);
    EXPECT_EQ(filled_slots(lib), (std::set<int>{1, 2, 3, 6}));
}

// The AVX library's conversion getter looks at the source only and asks its SSE4.1 getters.
TEST(KernelLibraryEntryPoint, AvxConversionGetterServesPlanarYuvOnly) {
    SKIP_WITHOUT_AVX();
    const auto getter = avx1_library().list.get_image_transform_func;
    ASSERT_NE(getter, nullptr);
    struct conversion_case {
        fourcc dst, src;
        int w;
        bool served;
    } cases[] = {
        {fourcc::RGB6, fourcc::YUGp, 64, true},  {fourcc::BGR4, fourcc::YUGp, 8, true},
        {fourcc::BGR4, fourcc::YU8p, 64, true},  {fourcc::BGR3, fourcc::YU8p, 16, true},
        {fourcc::BGR3, fourcc::YU8p, 14, false}, // below the SSSE3 kernel's width
        {fourcc::RGB6, fourcc::YUfp, 64, false}, // the built-in SSE4.1 module serves it
        {fourcc::BGR4, fourcc::BA81, 64, false}, {fourcc::Y800, fourcc::YU8p, 64, false},
    };
    for (const auto& c : cases) {
        const auto kernel =
            getter(img::make_img_type(c.dst, {c.w, 8}), img::make_img_type(c.src, {c.w, 8}));
        EXPECT_EQ(kernel != nullptr, c.served)
            << img::fcc_to_string(c.src) << " to " << img::fcc_to_string(c.dst) << " width " << c.w;
    }
}

// The AVX2 library's conversion getter asks its planar-YUV and polarization getters in turn.
TEST(KernelLibraryEntryPoint, Avx2ConversionGetterServesItsThreeKernels) {
    SKIP_WITHOUT_AVX2();
    const auto getter = avx2_library().list.get_image_transform_func;
    ASSERT_NE(getter, nullptr);
    struct conversion_case {
        fourcc dst, src;
        int w, dw;
        bool served;
    } cases[] = {
        {fourcc::RGB6, fourcc::YUGp, 64, 64, true},  {fourcc::BGR4, fourcc::YU8p, 64, 64, true},
        {fourcc::BGR3, fourcc::YU8p, 64, 64, true},  {fourcc::PPM1, fourcc::P180, 64, 32, true},
        {fourcc::PPM2, fourcc::P116, 64, 32, true},  {fourcc::BGR4, fourcc::YUGp, 64, 64, false},
        {fourcc::ADI1, fourcc::P180, 64, 32, false}, {fourcc::RGB6, fourcc::YUfp, 64, 64, false},
        {fourcc::BGR4, fourcc::BA81, 64, 64, false}, {fourcc::YUY2, fourcc::YU8p, 64, 64, false},
    };
    for (const auto& c : cases) {
        const int dh = c.dw == c.w ? 8 : 4;
        const auto kernel =
            getter(img::make_img_type(c.dst, {c.dw, dh}), img::make_img_type(c.src, {c.w, 8}));
        EXPECT_EQ(kernel != nullptr, c.served)
            << img::fcc_to_string(c.src) << " to " << img::fcc_to_string(c.dst);
    }
}

// The pipeline's dispatch table over the two libraries and the built-in modules, in load order:
// the AVX2 kernel where the feature mask allows it and the getter accepts the pair, the next
// module otherwise.
TEST(KernelLibraryDispatch, PrefersAvx2AndFallsBackWhenAMaskIsForced) {
    SKIP_WITHOUT_AVX2();
    img_pipe::dispatch_table table;
    table.add_module(avx2_library().list);
    table.add_module(avx1_library().list);
    for (auto entry : {&dx::sse4_1::get_function_address, &dx::c::get_function_address}) {
        table.add_module(reinterpret_cast<dx::get_func_list_fn>(entry(dx::func_list_name))());
    }
    using img_pipe::kernel_step;
    using namespace img::cpu;
    const cpu_features all = img_lib::cpu::get_features();
    const cpu_features no_avx2 = cpu_base | cpu_ssse3 | cpu_sse41 | cpu_sse42 | cpu_avx;
    const cpu_features sse41_only = cpu_base | cpu_ssse3 | cpu_sse41;

    auto edge = [&](cpu_features f, int w) {
        return table.lookup<kernel_step::transform_by8_to_dst>(
            f, img::make_img_type(fourcc::BGR4, {w, 8}), img::make_img_type(fourcc::BA81, {w, 8}));
    };
    auto lib_edge = [](const kernel_library& lib, int w) {
        return lib.list.get_transform_by8_to_dst(img::make_img_type(fourcc::BGR4, {w, 8}),
                                                 img::make_img_type(fourcc::BA81, {w, 8}));
    };
    using img_filter::transform::by_edge::get_transform_by8_to_dst_c;
    using img_filter::transform::by_edge::get_transform_by8_to_dst_sse41;
    const auto t_dst = img::make_img_type(fourcc::BGR4, {640, 8});
    const auto t_src = img::make_img_type(fourcc::BA81, {640, 8});

    EXPECT_EQ(edge(all, 640), lib_edge(avx2_library(), 640));
    EXPECT_EQ(edge(no_avx2, 640), lib_edge(avx1_library(), 640));
    EXPECT_EQ(edge(sse41_only, 640), get_transform_by8_to_dst_sse41(t_dst, t_src));
    EXPECT_EQ(edge(cpu_base, 640), get_transform_by8_to_dst_c(t_dst, t_src));
    // Too narrow for the AVX2 kernel: the AVX library's.
    EXPECT_EQ(edge(all, 32), lib_edge(avx1_library(), 32));
    EXPECT_NE(lib_edge(avx1_library(), 640), get_transform_by8_to_dst_sse41(t_dst, t_src));

    const auto m_dst = img::make_img_type(fourcc::RGB6, {640, 8});
    const auto m_src = img::make_img_type(fourcc::BA16, {640, 8});
    auto matrix = [&](cpu_features f) {
        return table.lookup<kernel_step::transform_bayer_to_dst>(f, m_dst, m_src);
    };
    EXPECT_EQ(matrix(all), avx2_library().list.get_transform_bayer_to_dst(m_dst, m_src));
    EXPECT_EQ(matrix(no_avx2), avx1_library().list.get_transform_bayer_to_dst(m_dst, m_src));
    EXPECT_NE(matrix(all), matrix(no_avx2));
}

// The plug-in's loader opens both libraries from its folder on this processor, fastest first.
TEST(KernelLibraryDispatch, LoaderOpensBothLibrariesFromThePluginFolder) {
    SKIP_WITHOUT_AVX2();
    img_pipe::img_pipe_module_list list;
    list.load_shared_modules(img_lib::cpu::get_features(), plugin_folder().c_str());
    const auto names = list.module_file_names();
    ASSERT_EQ(names.size(), 4u);
    EXPECT_STREQ(names[0], "libvarnis_img_filter_dll_avx2.so");
    EXPECT_STREQ(names[1], "libvarnis_img_filter_dll_avx1.so");
    const auto lists = list.fetch_func_list(dx::func_list_name);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(lists[i], nullptr) << "module " << i;
    }
    EXPECT_EQ(lists[4], nullptr);
}

} // namespace
