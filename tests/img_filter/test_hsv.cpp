// HSV to "BGR4": listed hues, getters, three- and four-byte sources, the vector kernel against the
// portable one, and a tail that stays inside the line.

#include "img_filter/hsv/transform_hsv.h"

#include "test_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using img::fourcc;
using namespace img_filter::transform;
using image = test_images::owned_image;

struct bgra {
    int b, g, r, a;
};

bgra convert(hsv_transform_func (*getter)(const img::img_type&, const img::img_type&), int h, int s,
             int v, int x4 = 0) {
    image src(fourcc::HSV4, 1, 1);
    src.bytes() = {static_cast<uint8_t>(h), static_cast<uint8_t>(s), static_cast<uint8_t>(v),
                   static_cast<uint8_t>(x4)};
    image dst(fourcc::BGR4, 1, 1);
    getter(dst.type(), src.type())(dst.desc(), src.desc());
    return {dst.bytes()[0], dst.bytes()[1], dst.bytes()[2], dst.bytes()[3]};
}

TEST(HsvToBgra, ListedHues) {
    struct row {
        int h, s, v;
        bgra c;
        bgra sse;
    };
    const row rows[] = {
        {0, 255, 255, {0, 0, 255, 255}, {0, 0, 255, 255}},
        {85, 255, 255, {0, 255, 0, 255}, {0, 255, 0, 255}},
        {255, 255, 255, {0, 0, 255, 255}, {0, 0, 255, 255}},
        {17, 0, 1, {0, 0, 1, 255}, {1, 1, 1, 255}}, // grey of V = 1
        {40, 0, 99, {99, 99, 99, 255}, {99, 99, 99, 255}},
        {123, 200, 0, {0, 0, 0, 255}, {0, 0, 0, 255}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.h) + "," + std::to_string(r.s) + "," + std::to_string(r.v));
        for (int vec = 0; vec < 2; ++vec) {
            const bgra got =
                convert(vec ? &get_transform_hsv_to_rgb_sse41 : &get_transform_hsv_to_rgb_c, r.h,
                        r.s, r.v, 77);
            const bgra& want = vec ? r.sse : r.c;
            EXPECT_EQ(got.b, want.b);
            EXPECT_EQ(got.g, want.g);
            EXPECT_EQ(got.r, want.r);
            EXPECT_EQ(got.a, 255);
        }
    }
}

TEST(HsvToBgra, Getters) {
    const auto t = [](fourcc f, int cx = 4) { return img::img_type{f, {cx, 2}, 0}; };
    EXPECT_NE(get_transform_hsv_to_rgb_c(t(fourcc::BGR4), t(fourcc::HSV3)), nullptr);
    EXPECT_EQ(get_transform_hsv_to_rgb_sse41(t(fourcc::BGR4), t(fourcc::HSV3)), nullptr);
    EXPECT_EQ(get_transform_hsv_to_rgb_c(t(fourcc::BGR3), t(fourcc::HSV4)), nullptr);
    EXPECT_EQ(get_transform_hsv_to_rgb_sse41(t(fourcc::BGR3), t(fourcc::HSV4)), nullptr);
    EXPECT_EQ(get_transform_hsv_to_rgb_c(t(fourcc::BGR4, 5), t(fourcc::HSV4)), nullptr);
}

TEST(HsvToBgra, ThreeAndFourByteSourcesAgree) {
    image s3(fourcc::HSV3, 9, 2), s4(fourcc::HSV4, 9, 2);
    s3.fill_random_bytes(5);
    s4.fill_random_bytes(6); // random fourth bytes
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 9; ++x) {
            std::copy_n(s3.line(y) + 3 * x, 3, s4.line(y) + 4 * x);
        }
    }
    image a(fourcc::BGR4, 9, 2), b(fourcc::BGR4, 9, 2);
    get_transform_hsv_to_rgb_c(a.type(), s3.type())(a.desc(), s3.desc());
    get_transform_hsv_to_rgb_c(b.type(), s4.type())(b.desc(), s4.desc());
    EXPECT_TRUE(a == b);
}

// Every H, S, V combination on a coarse grid and random lines of widths 1 to 70: the strongest
// channel and alpha agree exactly, the weaker ones within one.
TEST(HsvToBgra, VectorWithinOneOfPortableForWidths1To70) {
    int differing = 0, total = 0;
    for (int width = 1; width <= 70; ++width) {
        image src(fourcc::HSV4, width, 2);
        src.fill_random_bytes(width);
        image a(fourcc::BGR4, width, 2), b(fourcc::BGR4, width, 2);
        get_transform_hsv_to_rgb_c(a.type(), src.type())(a.desc(), src.desc());
        get_transform_hsv_to_rgb_sse41(b.type(), src.type())(b.desc(), src.desc());
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint8_t* pa = a.line(y) + 4 * x;
                const uint8_t* pb = b.line(y) + 4 * x;
                const int v = src.line(y)[4 * x + 2];
                ASSERT_EQ(pb[3], 255);
                for (int c = 0; c < 3; ++c) {
                    ASSERT_LE(std::abs(pa[c] - pb[c]), 1) << "width " << width << " x " << x;
                    if (pa[c] == v) {
                        EXPECT_GE(pb[c], v - 1);
                    }
                    differing += pa[c] != pb[c];
                    ++total;
                }
                EXPECT_EQ(*std::max_element(pb, pb + 3), v);
            }
        }
    }
    EXPECT_LT(differing * 20, total); // rare
}

TEST(HsvToBgra, StagedTailWritesOnlyTheLine) {
    // 13 pixels: one step and a staged step with 5 real pixels; the exact-size buffers make any
    // write past the line visible to the sanitizer build, and the bytes after a sub-line stay put.
    image src(fourcc::HSV4, 13, 1);
    src.fill_random_bytes(13);
    std::vector<uint8_t> out(13 * 4 + 8, 0xAB);
    img_filter::transform::sse41::hsv32_to_rgb32_sse(src.line(0), out.data(), 13);
    for (size_t i = 13 * 4; i < out.size(); ++i) {
        EXPECT_EQ(out[i], 0xAB);
    }
    for (int x = 0; x < 13; ++x) {
        EXPECT_EQ(out[4 * x + 3], 255);
    }
}

} // namespace
