// The gamma table and its use on 8-bit, 16-bit and planar luma, padding left untouched.

#include "img_filter/lut/lut.h"

#include "test_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using test_image = test_images::owned_image;
using img::fourcc;

namespace {

// fill_gamma_lut_table writes both tables in place. lut16 is indexed up to 65535, so the table is
// large enough that it is built on the heap.
std::unique_ptr<img::single_channel_lut> make_lut(float gamma) {
    auto lut = std::make_unique<img::single_channel_lut>();
    img_filter::gamma::fill_gamma_lut_table(*lut, gamma);
    return lut;
}

// At gamma 1 the 16-bit half scales by 65280/65536: 256 gives 255, and 65535 gives 65279 after
// truncation.
TEST(GammaLut, IdentityAtOne) {
    const auto lut = make_lut(1.0f);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(lut->lut8[i], i);
    }
    EXPECT_EQ(lut->lut16[65535], 65279);
    EXPECT_EQ(lut->lut16[256], 255);
    EXPECT_EQ(lut->lut16[0], 0);
}

TEST(GammaLut, ListedValues) {
    struct row {
        float gamma;
        int index8, value8;
    } rows[] = {
        {0.5f, 64, 127}, {0.5f, 255, 255}, {2.0f, 128, 64}, {2.0f, 255, 255}, {4.0f, 1, 0},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(make_lut(r.gamma)->lut8[r.index8], r.value8) << r.gamma;
    }
    // 16-bit half: powf(i / 65536, g) * 65280, truncated.
    const auto lut = make_lut(0.45f);
    // The expected value is computed in float exactly as described above, so truncation matches.
    // For example, 32768 gives 0.5^0.45 × 65280, cut to an integer.
    for (int i : {1, 100, 4096, 32768, 65535}) {
        const float v = std::pow(static_cast<float>(i) * (1.0f / 65536.0f), 0.45f) * 65280.0f;
        EXPECT_EQ(lut->lut16[i], static_cast<int>(v)) << i;
    }
}

// Gamma outside the property's range is clamped into it before the tables are built.
TEST(GammaLut, OutOfRangeGammaIsClamped) {
    // These serve as references for the clamp limits: 0.01 is the low end, 4.0 the high end, and
    // 1.0 is what NaN must produce.
    const auto low = make_lut(0.01f);
    const auto high = make_lut(4.0f);
    const auto one = make_lut(1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct row {
        float gamma;
        const img::single_channel_lut* expected;
    } rows[] = {{0.0f, low.get()},  {-2.0f, low.get()}, {0.001f, low.get()}, {-inf, low.get()},
                {7.5f, high.get()}, {inf, high.get()},  {nan, one.get()}};
    for (const auto& r : rows) {
        const auto lut = make_lut(r.gamma);
        EXPECT_EQ(0, std::memcmp(lut->lut8, r.expected->lut8, sizeof(lut->lut8))) << r.gamma;
        EXPECT_EQ(0, std::memcmp(lut->lut16, r.expected->lut16, sizeof(lut->lut16))) << r.gamma;
    }
    // Even at the lowest gamma, 0 stays 0 while 1 is lifted to 241.
    EXPECT_EQ(low->lut8[0], 0);
    EXPECT_EQ(low->lut8[1], 241);
}

TEST(ApplyLut, Y8AndPaddingUntouched) {
    const auto lut = make_lut(0.5f);
    // Five pixels with 3 padding bytes per line; the loop at x 5 to 7 checks that the padding
    // keeps its random contents.
    test_image im(fourcc::Y800, 5, 3, 3);
    im.fill_random_samples(2);
    const test_image before = im;
    img_filter::lut::apply_lut(im.desc(), *lut);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(im.at(0, x, y), lut->lut8[before.at(0, x, y)]);
        }
        for (int x = 5; x < 8; ++x) {
            EXPECT_EQ(im.at(0, x, y), before.at(0, x, y));
        }
    }
}

// Seven 16-bit pixels fill 14 bytes, so padding starts at byte offset 14, which is where the
// memcmp looks.
TEST(ApplyLut, Y16TightAndPadded) {
    const auto lut = make_lut(2.2f);
    for (int pad : {0, 4}) {
        test_image im(fourcc::Y16, 7, 4, pad);
        im.fill_random_samples(3);
        const test_image before = im;
        img_filter::lut::apply_lut(im.desc(), *lut);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 7; ++x) {
                EXPECT_EQ(im.at<uint16_t>(0, x, y), lut->lut16[before.at<uint16_t>(0, x, y)]);
            }
            if (pad) {
                EXPECT_EQ(0, std::memcmp(im.ptr(0, 14, y), before.ptr(0, 14, y), pad));
            }
        }
    }
}

// Only plane 0 (luma) may change. The NE check relies on random luma containing some value that
// gamma 0.5 moves.
TEST(ApplyLut, PlanarOnlyLuma) {
    const auto lut = make_lut(0.5f);
    for (fourcc f : {fourcc::YU8p, fourcc::YUGp}) {
        test_image im(f, 6, 2);
        im.fill_random_samples(4);
        const test_image before = im;
        img_filter::lut::apply_lut(im.desc(), *lut);
        EXPECT_NE(im.bytes(0), before.bytes(0));
        EXPECT_EQ(im.bytes(1), before.bytes(1));
        EXPECT_EQ(im.bytes(2), before.bytes(2));
    }
}

// Formats the LUT does not handle are left byte for byte as they were.
TEST(ApplyLut, OtherFormatsUnchanged) {
    const auto lut = make_lut(0.5f);
    for (fourcc f : {fourcc::BGR4, fourcc::RAW1, fourcc::BA81}) {
        test_image im(f, 4, 2);
        im.fill_random_samples(5);
        const test_image before = im;
        img_filter::lut::apply_lut(im.desc(), *lut);
        EXPECT_EQ(im.bytes(0), before.bytes(0));
    }
}

} // namespace
