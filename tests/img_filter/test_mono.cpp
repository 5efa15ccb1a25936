// Mono to BGR: listed pixels, the orientation flag, getters, and the vector kernel against the
// portable one.

#include "img_filter/mono/transform_mono_to_bgr.h"

#include "test_image.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using img::fourcc;
using namespace img_filter::transform;
using image = test_images::owned_image;

// With this flag set, rows are written top-down; without it the output is flipped vertically.
constexpr uint32_t upright = img::desc_flags::orientation_handled;

// Y800 replicates the value and sets alpha to 255. RGB6 widens 200 to 51200 (200 × 256) with alpha
// 65535. Y16 to BGR3 keeps only the high byte 0x12.
TEST(MonoToBgr, ListedPixels) {
    image y8(fourcc::Y800, 1, 1);
    y8.set<uint8_t>(0, 0, 200);
    image bgra(fourcc::BGR4, 1, 1), bgra64(fourcc::RGB6, 1, 1);
    get_transform_mono_to_bgr_c(bgra.type(), y8.type())(bgra.desc(upright), y8.desc());
    get_transform_mono_to_bgr_c(bgra64.type(), y8.type())(bgra64.desc(upright), y8.desc());
    EXPECT_EQ(bgra.bytes(), (std::vector<uint8_t>{200, 200, 200, 255}));
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(bgra64.get<uint16_t>(c, 0), 51200);
    }
    EXPECT_EQ(bgra64.get<uint16_t>(3, 0), 65535);

    image y16(fourcc::Y16, 1, 1);
    y16.set<uint16_t>(0, 0, 0x12FF);
    image bgr(fourcc::BGR3, 1, 1);
    get_transform_mono_to_bgr_c(bgr.type(), y16.type())(bgr.desc(upright), y16.desc());
    EXPECT_EQ(bgr.bytes(), (std::vector<uint8_t>{0x12, 0x12, 0x12}));
}

// Column 0 holds 10, 20 and 30 down the rows. With flags 0, row 0 must land in the bottom row, and
// with the flag it stays on top, for both kernels.
TEST(MonoToBgr, OrientationFollowsFlagBit2) {
    image src(fourcc::Y800, 2, 3);
    for (int y = 0; y < 3; ++y) {
        src.set<uint8_t>(0, y, static_cast<uint8_t>(10 * (y + 1)));
    }
    for (auto getter : {&get_transform_mono_to_bgr_c, &get_transform_mono_to_bgr_sse41}) {
        image flipped(fourcc::BGR4, 2, 3), straight(fourcc::BGR4, 2, 3);
        getter(flipped.type(), src.type())(flipped.desc(0), src.desc());
        getter(straight.type(), src.type())(straight.desc(upright), src.desc());
        EXPECT_EQ(flipped.get<uint8_t>(0, 2), 10);
        EXPECT_EQ(flipped.get<uint8_t>(0, 0), 30);
        EXPECT_EQ(straight.get<uint8_t>(0, 0), 10);
        EXPECT_EQ(straight.get<uint8_t>(0, 2), 30);
    }
}

// Y16 to BGR3 is served only by the portable kernel, while the vector one accepts Y800 even at
// width 1. A size mismatch, a non-BGR destination or a non-mono source yields null.
TEST(MonoToBgr, Getters) {
    const auto t = [](fourcc f, int cx = 4) { return img::img_type{f, {cx, 2}, 0}; };
    EXPECT_NE(get_transform_mono_to_bgr_c(t(fourcc::BGR3), t(fourcc::Y16)), nullptr);
    EXPECT_EQ(get_transform_mono_to_bgr_sse41(t(fourcc::BGR3), t(fourcc::Y16)), nullptr);
    EXPECT_NE(get_transform_mono_to_bgr_sse41(t(fourcc::BGR3, 1), t(fourcc::Y800, 1)), nullptr);
    EXPECT_EQ(get_transform_mono_to_bgr_c(t(fourcc::BGR4, 5), t(fourcc::Y800, 4)), nullptr);
    EXPECT_EQ(get_transform_mono_to_bgr_sse41(t(fourcc::BGR4, 5), t(fourcc::Y800, 4)), nullptr);
    EXPECT_EQ(get_transform_mono_to_bgr_c(t(fourcc::Y16), t(fourcc::Y800)), nullptr);
    EXPECT_EQ(get_transform_mono_to_bgr_c(t(fourcc::BGR4), t(fourcc::RAW1)), nullptr);
}

TEST(MonoToBgr, VectorMatchesPortableForWidths1To70) {
    const fourcc dsts[] = {fourcc::BGR3, fourcc::BGR4, fourcc::RGB6};
    for (fourcc sf : {fourcc::Y800, fourcc::Y16}) {
        for (fourcc df : dsts) {
            for (int width = 1; width <= 70; ++width) {
                SCOPED_TRACE(std::to_string(width));
                image src(sf, width, 3);
                src.fill_random_bytes(width);
                image a(df, width, 3), b(df, width, 3);
                // The vector getter declines some pairs, such as Y16 to BGR3, and those are
                // skipped rather than failed.
                auto fv = get_transform_mono_to_bgr_sse41(b.type(), src.type());
                if (fv == nullptr) {
                    continue;
                }
                // Both kernels get desc() with the same default flags, so any difference in
                // orientation handling also shows up as a mismatch.
                get_transform_mono_to_bgr_c(a.type(), src.type())(a.desc(), src.desc());
                fv(b.desc(), src.desc());
                EXPECT_TRUE(a == b);
            }
        }
    }
}

} // namespace
