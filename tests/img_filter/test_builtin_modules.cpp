// The built-in portable and SSE4.1 modules: their entry points, feature masks, the slots they
// serve themselves, and a conversion pair they do not know.

#include "img/dll_export.h"

#include <gtest/gtest.h>

namespace {

using img::dll_export::func_list;
using img::dll_export::get_func_list_fn;

func_list fetch(img::dll_export::get_function_address_fn entry) {
    auto fn = reinterpret_cast<get_func_list_fn>(entry("get_func_list"));
    EXPECT_NE(fn, nullptr);
    return fn ? fn() : func_list{};
}

TEST(BuiltinModules, EntryPointsAnswerOnlyTheListName) {
    for (auto entry : {&img::dll_export::c::get_function_address,
                       &img::dll_export::sse4_1::get_function_address}) {
        EXPECT_NE(entry("get_func_list"), nullptr);
        EXPECT_EQ(entry(""), nullptr);
        EXPECT_EQ(entry("get_func_lis"), nullptr);
        EXPECT_EQ(entry("get_func_list_"), nullptr);
        EXPECT_EQ(entry("GET_FUNC_LIST"), nullptr);
        EXPECT_EQ(entry(nullptr), nullptr);
    }
}

TEST(BuiltinModules, MasksAndModuleOwnSlots) {
    const auto c = fetch(&img::dll_export::c::get_function_address);
    const auto sse = fetch(&img::dll_export::sse4_1::get_function_address);
    EXPECT_EQ(c.cpu_mask, 0x1u);
    EXPECT_EQ(sse.cpu_mask, 0x4u);
    // Slots 5, 6 and 7 of both modules and slot 14 of the portable module are served here.
    EXPECT_NE(c.get_k7m2_apply_func, nullptr);
    EXPECT_NE(c.get_image_transform_func, nullptr);
    EXPECT_NE(c.get_apply_2x2_smooth_y8_func, nullptr);
    EXPECT_NE(c.get_image_transform_param_func, nullptr);
    EXPECT_NE(sse.get_k7m2_apply_func, nullptr);
    EXPECT_NE(sse.get_image_transform_func, nullptr);
    EXPECT_NE(sse.get_apply_2x2_smooth_y8_func, nullptr);
    EXPECT_EQ(sse.get_image_transform_param_func, nullptr);
}

TEST(BuiltinModules, ConversionGetterRefusesUnknownPair) {
    const auto c = fetch(&img::dll_export::c::get_function_address);
    const auto none = img::make_img_type(img::make_fourcc("ABCD"), {64, 64});
    EXPECT_EQ(c.get_image_transform_func(none, none), nullptr);
    EXPECT_EQ(c.get_image_transform_param_func(none, none), nullptr);
}

} // namespace
