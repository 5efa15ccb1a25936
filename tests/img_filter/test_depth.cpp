// 8-bit to 16-bit sample depth and back: the code pairs the getters accept, listed values, and
// the vector kernels against the portable ones.

#include "img_filter/depth/transform_fcc8_fcc16.h"

#include "test_image.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using img::fourcc;
using namespace img_filter::transform;
using image = test_images::owned_image;

// Builds the type the getters compare: a code plus a size, 8 by 2 unless given, so a test can
// change only the width or only the height to break an otherwise valid pair.
img::img_type depth_type(fourcc f, int cx = 8, int cy = 2) {
    return img::img_type{f, {cx, cy}, 0};
}

TEST(Depth, GettersPairOnlyMatchingCodesOfEqualSize) {
    struct row {
        fourcc f8;
        fourcc f16;
    };
    // Each row pairs an 8-bit code with the 16-bit code it converts to and from. The Bayer rows do
    // not pair by name: GRBG goes with BA16, and BA81 goes with BG16.
    const row pairs[] = {{fourcc::Y800, fourcc::Y16},  {fourcc::RAW1, fourcc::RAW2},
                         {fourcc::BA81, fourcc::BG16}, {fourcc::GRBG, fourcc::BA16},
                         {fourcc::GBRG, fourcc::GB16}, {fourcc::RGGB, fourcc::RG16}};
    for (const auto& p : pairs) {
        EXPECT_NE(get_transform_fcc8_to_fcc16_c(depth_type(p.f16), depth_type(p.f8)), nullptr);
        EXPECT_NE(get_transform_fcc16_to_fcc8_c(depth_type(p.f8), depth_type(p.f16)), nullptr);
        // The vector getters are asked at width 1, so they must accept a valid pair no matter how
        // narrow the line is.
        EXPECT_NE(get_transform_fcc8_to_fcc16_sse41(depth_type(p.f16, 1), depth_type(p.f8, 1)),
                  nullptr);
        EXPECT_NE(get_transform_fcc16_to_fcc8_sse41(depth_type(p.f8, 1), depth_type(p.f16, 1)),
                  nullptr);
        // Width 8 against 9 must yield null even though the codes pair; any size mismatch rules a
        // pair out.
        EXPECT_EQ(get_transform_fcc8_to_fcc16_c(depth_type(p.f16, 8), depth_type(p.f8, 9)),
                  nullptr);
        // Here the widths match and only the heights differ (3 against 2), which must also be
        // rejected.
        EXPECT_EQ(
            get_transform_fcc16_to_fcc8_sse41(depth_type(p.f8, 8, 3), depth_type(p.f16, 8, 2)),
            nullptr);
    }
    // The cross-named Bayer pair is accepted in the 16-to-8 direction as well.
    EXPECT_NE(get_transform_fcc16_to_fcc8_c(depth_type(fourcc::BA81), depth_type(fourcc::BG16)),
              nullptr);
    // RGGB pairs only with RG16, so a BG16 source is refused even though both codes are Bayer
    // layouts of the right depths.
    EXPECT_EQ(get_transform_fcc16_to_fcc8_c(depth_type(fourcc::RGGB), depth_type(fourcc::BG16)),
              nullptr);
    // Y16 and RAW1 each belong to a different row, so neither the portable nor the vector getter
    // may pair them.
    EXPECT_EQ(get_transform_fcc8_to_fcc16_c(depth_type(fourcc::Y16), depth_type(fourcc::RAW1)),
              nullptr);
    EXPECT_EQ(get_transform_fcc8_to_fcc16_sse41(depth_type(fourcc::Y16), depth_type(fourcc::RAW1)),
              nullptr);
    // A valid pair passed the wrong way round, with the 16-bit code as source, is refused: the
    // getter checks direction, not just pairing.
    EXPECT_EQ(get_transform_fcc8_to_fcc16_c(depth_type(fourcc::Y800), depth_type(fourcc::Y16)),
              nullptr);
}

// 8 to 16 moves the sample into the high byte (0x7F gives 0x7F00). 16 to 8 keeps only the high
// byte, so 0x7FFF gives 0x7F and 0x00FF drops to 0.
TEST(Depth, ListedValues) {
    image s8(fourcc::Y800, 3, 1);
    s8.set<uint8_t>(0, 0, 0x7F);
    s8.set<uint8_t>(1, 0, 0xFF);
    image d16(fourcc::Y16, 3, 1);
    get_transform_fcc8_to_fcc16_c(d16.type(), s8.type())(d16.desc(), s8.desc());
    EXPECT_EQ(d16.get<uint16_t>(0, 0), 0x7F00);
    EXPECT_EQ(d16.get<uint16_t>(1, 0), 0xFF00);

    image s16(fourcc::Y16, 3, 1);
    s16.set<uint16_t>(0, 0, 0x7FFF);
    s16.set<uint16_t>(1, 0, 0x00FF);
    image d8(fourcc::Y800, 3, 1);
    get_transform_fcc16_to_fcc8_c(d8.type(), s16.type())(d8.desc(), s16.desc());
    EXPECT_EQ(d8.get<uint8_t>(0, 0), 0x7F);
    EXPECT_EQ(d8.get<uint8_t>(1, 0), 0);
}

// Widths 1 to 70 cover many remainders of any step the vector kernels take, so both main loops and
// tails are compared.
TEST(Depth, VectorMatchesPortableForWidths1To70) {
    for (int width = 1; width <= 70; ++width) {
        SCOPED_TRACE("width " + std::to_string(width));
        image s8(fourcc::Y800, width, 3), s16(fourcc::Y16, width, 3);
        s8.fill_random_bytes(width);
        // A different seed keeps the 16-bit source from mirroring the 8-bit one.
        s16.fill_random_bytes(width + 100);
        image a16(fourcc::Y16, width, 3), b16(fourcc::Y16, width, 3), a8(fourcc::Y800, width, 3),
            b8(fourcc::Y800, width, 3);
        get_transform_fcc8_to_fcc16_c(a16.type(), s8.type())(a16.desc(), s8.desc());
        get_transform_fcc8_to_fcc16_sse41(b16.type(), s8.type())(b16.desc(), s8.desc());
        get_transform_fcc16_to_fcc8_c(a8.type(), s16.type())(a8.desc(), s16.desc());
        get_transform_fcc16_to_fcc8_sse41(b8.type(), s16.type())(b8.desc(), s16.desc());
        // The comparison covers the whole image, so a kernel that writes wrong bytes anywhere
        // fails.
        EXPECT_TRUE(a16 == b16);
        EXPECT_TRUE(a8 == b8);
    }
}

} // namespace
