// The format kernels as the dispatcher sees them: through the kernel-getter lists of the two
// built-in modules, with the vector module asked first and the portable one as fallback.

#include "img/dll_export.h"

#include "img_filter/pwl/transform_pwl.h"

#include "test_image.h"

#include <gtest/gtest.h>

namespace {

using img::fourcc;
using namespace img::dll_export;

// Looks up the module's get_func_list entry by name and calls it. sse picks the sse4_1 module,
// otherwise the portable c module. The returned list holds the getter slots the dispatcher asks.
func_list module(bool sse) {
    void* f = sse ? sse4_1::get_function_address("get_func_list")
                  : c::get_function_address("get_func_list");
    return reinterpret_cast<get_func_list_fn>(f)();
}

// Height defaults to 4, so a test can vary only the width, or pass a second height to break the
// pair.
img::img_type t(fourcc f, int cx, int cy = 4) {
    return img::img_type{f, {cx, cy}, 0};
}

TEST(FormatSlots, ConversionPairsReachAKernel) {
    struct row {
        fourcc dst;
        fourcc src;
        int cx;
        bool sse;
        bool c;
    };
    // Each row gives the expected availability in each module. Some pairs have width limits in the
    // vector module: YV12 from YU8p needs 32 (31 falls to the portable one), and BGR3 from YU8p is
    // served at 16. Y411 from YU8p at width 6 is served by neither module.
    const row rows[] = {
        {fourcc::Y16, fourcc::Y800, 4, true, true},
        {fourcc::BA81, fourcc::BG16, 4, true, true},
        {fourcc::BGR4, fourcc::YUGp, 4, true, true},
        {fourcc::RGB6, fourcc::YUfp, 4, true, false},
        {fourcc::YU8p, fourcc::Y411, 8, true, true},
        {fourcc::YUY2, fourcc::YU8p, 8, true, true},
        {fourcc::BGR4, fourcc::YU8p, 15, false, true},
        {fourcc::BGR3, fourcc::YU8p, 16, true, true},
        {fourcc::Y16, fourcc::Y10P, 16, false, true},
        {fourcc::Y800, fourcc::Y12p, 16, true, true},
        {fourcc::BGR4, fourcc::HSV3, 4, false, true},
        {fourcc::BGR4, fourcc::HSV4, 4, true, true},
        {fourcc::RGf0, fourcc::PWL1, 4, false, true},
        {fourcc::YV12, fourcc::YU8p, 31, false, true},
        {fourcc::YV12, fourcc::YU8p, 32, true, true},
        {fourcc::BGR3, fourcc::Y16, 4, false, true},
        {fourcc::RGB6, fourcc::Y800, 4, true, true},
        {fourcc::Y411, fourcc::YU8p, 6, false, false},
        {fourcc::BGR4, fourcc::Y800, 5, true, true},
    };
    // Both lists are fetched once and reused for every row.
    const func_list c_list = module(false), sse_list = module(true);
    for (const auto& r : rows) {
        // The trace prints the source code as its integer value, which tells the failing row
        // apart.
        SCOPED_TRACE(img::to_uint(r.src));
        EXPECT_EQ(sse_list.get_image_transform_func(t(r.dst, r.cx), t(r.src, r.cx)) != nullptr,
                  r.sse);
        EXPECT_EQ(c_list.get_image_transform_func(t(r.dst, r.cx), t(r.src, r.cx)) != nullptr, r.c);
        // sizes differ: nobody serves the pair
        EXPECT_EQ(c_list.get_image_transform_func(t(r.dst, r.cx, 4), t(r.src, r.cx, 5)), nullptr);
    }
}

// The vector module refuses RGf0 white balance even at width 64, but serves BA16 at width 16 and
// not at 15. The float-to-8-bit slot shows the same width limit in the vector module, while the
// portable module accepts width 15.
TEST(FormatSlots, WhiteBalanceFloatToEightAndParamSlots) {
    const func_list c_list = module(false), sse_list = module(true);
    EXPECT_NE(c_list.get_apply_wb_func(t(fourcc::RGf0, 8)), nullptr);
    EXPECT_EQ(sse_list.get_apply_wb_func(t(fourcc::RGf0, 64)), nullptr);
    EXPECT_NE(sse_list.get_apply_wb_func(t(fourcc::BA16, 16)), nullptr);
    EXPECT_EQ(sse_list.get_apply_wb_func(t(fourcc::BA16, 15)), nullptr);
    EXPECT_NE(sse_list.get_transform_fccfloat_to_fcc8(t(fourcc::RGGB, 16), t(fourcc::RGf0, 16)),
              nullptr);
    EXPECT_EQ(sse_list.get_transform_fccfloat_to_fcc8(t(fourcc::RGGB, 15), t(fourcc::RGf0, 15)),
              nullptr);
    EXPECT_NE(c_list.get_transform_fccfloat_to_fcc8(t(fourcc::RGGB, 15), t(fourcc::RGf0, 15)),
              nullptr);
    // slot 14: PWL to float with white balance, else PWL to 8-bit RGGB
    EXPECT_EQ(c_list.get_image_transform_param_func(t(fourcc::RGf0, 4), t(fourcc::PWL2, 4)),
              img_filter::transform::pwl::get_transform_pwl_to_fccfloat_wb_c(t(fourcc::RGf0, 4),
                                                                             t(fourcc::PWL2, 4)));
    // Comparing function pointers shows the parameter slot hands back exactly what the named PWL
    // getter returns for this pair.
    EXPECT_EQ(c_list.get_image_transform_param_func(t(fourcc::RGGB, 4), t(fourcc::PWL3, 4)),
              img_filter::transform::pwl::get_transform_pwl12_to_fcc8_c(t(fourcc::RGGB, 4),
                                                                        t(fourcc::PWL3, 4)));
    // PWL3 to BA81 is outside both routes of this slot, so it yields null.
    EXPECT_EQ(c_list.get_image_transform_param_func(t(fourcc::BA81, 4), t(fourcc::PWL3, 4)),
              nullptr);
}

} // namespace
