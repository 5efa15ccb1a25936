// YUV conversions: planar 8- and 16-bit and float to RGB, packed round trips, "YV12" subsampling,
// and the vector kernels against the portable ones or their own matrix.

#include "img_filter/yuv_convert/transform_yuv.h"

#include "test_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using img::fourcc;
using namespace img_filter::transform::yuv;
using image = test_images::owned_image;

// Set on the destination descriptor; the 16-bit test below shows that without it the output lines
// come out in reverse order.
constexpr uint32_t upright = img::desc_flags::orientation_handled;

// Writes Y, U and V into planes 0, 1 and 2 at (x, y); the ints are narrowed to 8 bits, so callers
// keep them within 0 to 255.
void set_yuv(image& img, int x, int y, int Y, int U, int V) {
    img.set<uint8_t>(x, y, static_cast<uint8_t>(Y), 0);
    img.set<uint8_t>(x, y, static_cast<uint8_t>(U), 1);
    img.set<uint8_t>(x, y, static_cast<uint8_t>(V), 2);
}

// Saturates an int to 0..255, matching the clamping expected from the kernels in the reference
// matrix below.
uint8_t clamp8(int v) {
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

TEST(YuvConvert, Yuv8pToRgbListedPixels) {
    // Each row holds the Y, U, V input, then the expected B, G, R from the portable kernel, then
    // from the SSSE3 kernel. The two differ in the first row (G 142 against 144).
    struct row {
        int y, u, v;
        int b_c, g_c, r_c;
        int b_s, g_s, r_s;
    };
    const row rows[] = {
        {100, 0, 128, 0, 142, 100, 0, 144, 100},
        {200, 128, 255, 200, 110, 255, 200, 110, 255},
        {77, 128, 128, 77, 77, 77, 77, 77, 77},
    };
    for (const auto& r : rows) {
        // Width 16 is the smallest the SSSE3 getter accepts. All pixels are equal, so the portable
        // result is read at pixel 0 and the vector result at pixel 15, which is bytes 60 to 63 of
        // a BGR4 line.
        image src(fourcc::YU8p, 16, 1);
        for (int x = 0; x < 16; ++x) {
            set_yuv(src, x, 0, r.y, r.u, r.v);
        }
        image c(fourcc::BGR4, 16, 1), s(fourcc::BGR4, 16, 1);
        get_transform_YUV8p_to_RGB_c(c.type(), src.type())(c.desc(), src.desc());
        get_transform_YUV8p_to_RGB_ssse3(s.type(), src.type())(s.desc(), src.desc());
        EXPECT_EQ(c.get<uint8_t>(0, 0), r.b_c);
        EXPECT_EQ(c.get<uint8_t>(1, 0), r.g_c);
        EXPECT_EQ(c.get<uint8_t>(2, 0), r.r_c);
        EXPECT_EQ(c.get<uint8_t>(3, 0), 255);
        EXPECT_EQ(s.get<uint8_t>(60, 0), r.b_s);
        EXPECT_EQ(s.get<uint8_t>(61, 0), r.g_s);
        EXPECT_EQ(s.get<uint8_t>(62, 0), r.r_s);
        EXPECT_EQ(s.get<uint8_t>(63, 0), 255);
    }
}

// The vector kernel is checked exactly against a 6-bit fixed-point matrix. For Y 100, U 0, V 128,
// the blue sum is 6400 - 111*128 = -7808, which shifts to -122 and clamps to 0. Green is (6400 +
// 22*128) >> 6 = 144 and red is 100, the SSSE3 values of the first listed row.
TEST(YuvConvert, Yuv8pToRgbVectorFollowsItsMatrixForWidths16To70) {
    for (fourcc df : {fourcc::BGR3, fourcc::BGR4}) {
        const int ch = df == fourcc::BGR3 ? 3 : 4;
        for (int width = 1; width <= 70; ++width) {
            SCOPED_TRACE(std::to_string(width));
            image src(fourcc::YU8p, width, 2);
            src.fill_random_bytes(width);
            image s(df, width, 2), c(df, width, 2);
            auto fv = get_transform_YUV8p_to_RGB_ssse3(s.type(), src.type());
            // The portable getter accepts every width, while the vector getter returns null below
            // 16.
            ASSERT_NE(get_transform_YUV8p_to_RGB_c(c.type(), src.type()), nullptr);
            if (width < 16) {
                EXPECT_EQ(fv, nullptr);
                continue;
            }
            fv(s.desc(), src.desc());
            get_transform_YUV8p_to_RGB_c(c.type(), src.type())(c.desc(), src.desc());
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < width; ++x) {
                    // Luma is scaled by 64 so that, after the shift by 6, the integer coefficients
                    // act as multiples of 1/64.
                    const int Y = 64 * src.get<uint8_t>(x, y, 0),
                              U = src.get<uint8_t>(x, y, 1) - 128,
                              V = src.get<uint8_t>(x, y, 2) - 128;
                    const uint8_t* p = s.line(y) + x * ch;
                    ASSERT_EQ(p[0], clamp8((Y + 111 * U) >> 6));
                    ASSERT_EQ(p[1], clamp8((Y - 45 * V - 22 * U) >> 6));
                    ASSERT_EQ(p[2], clamp8((Y + 88 * V) >> 6));
                    if (ch == 4) {
                        ASSERT_EQ(p[3], 255);
                    }
                    // the two matrices differ by at most a few codes
                    const uint8_t* q = c.line(y) + x * ch;
                    for (int k = 0; k < 3; ++k) {
                        ASSERT_LE(std::abs(p[k] - q[k]), 4);
                    }
                }
            }
        }
    }
}

// Packed to planar and back must return every byte. Planar chroma is repeated across each group,
// so a mean of a group's equal values gives back the same value. Y411 groups four pixels and YUY2
// two, and every width here is a multiple of four.
TEST(YuvConvert, PackedRoundTripIsLossless) {
    for (fourcc packed : {fourcc::Y411, fourcc::YUY2}) {
        const int group = packed == fourcc::Y411 ? 4 : 2;
        for (int width : {4, 16, 20, 36, 68}) {
            SCOPED_TRACE(std::to_string(width));
            image src(packed, width, 3);
            src.fill_random_bytes(width);
            for (int vec = 0; vec < 2; ++vec) {
                // The same getter serves both directions; it is picked by format and by whether
                // the vector form is under test.
                auto get =
                    packed == fourcc::Y411
                        ? (vec ? &get_transform_Y411_YUV8p_ssse3 : &get_transform_Y411_YUV8p_c)
                        : (vec ? &get_transform_YUY2_YUV8p_sse41 : &get_transform_YUY2_YUV8p_c);
                image planar(fourcc::YU8p, width, 3), back(packed, width, 3);
                get(planar.type(), src.type())(planar.desc(), src.desc());
                get(back.type(), planar.type())(back.desc(), planar.desc());
                EXPECT_TRUE(back == src);
                // chroma is repeated over each group
                for (int x = 0; x < width; ++x) {
                    EXPECT_EQ(planar.get<uint8_t>(x, 1, 1),
                              planar.get<uint8_t>(x - x % group, 1, 1));
                }
            }
        }
    }
}

// Both getter families return a kernel only when the width is a whole number of groups: 4 pixels
// for Y411 and 2 for YUY2. The planar and packed images are filled with different seeds.
TEST(YuvConvert, PackedVectorMatchesPortableForWidths1To70) {
    for (int width = 1; width <= 70; ++width) {
        SCOPED_TRACE(std::to_string(width));
        image planar(fourcc::YU8p, width, 2);
        planar.fill_random_bytes(width);
        // Y411 both ways and YUY2 to planar are bit-exact.
        for (fourcc packed : {fourcc::Y411, fourcc::YUY2}) {
            auto gc =
                packed == fourcc::Y411 ? &get_transform_Y411_YUV8p_c : &get_transform_YUY2_YUV8p_c;
            auto gv = packed == fourcc::Y411 ? &get_transform_Y411_YUV8p_ssse3
                                             : &get_transform_YUY2_YUV8p_sse41;
            image p(packed, width, 2);
            p.fill_random_bytes(width + 1);
            image a(fourcc::YU8p, width, 2), b(fourcc::YU8p, width, 2);
            auto fc = gc(a.type(), p.type());
            auto fv = gv(b.type(), p.type());
            const bool whole_groups = width % (packed == fourcc::Y411 ? 4 : 2) == 0;
            ASSERT_EQ(fc != nullptr, whole_groups);
            ASSERT_EQ(fv != nullptr, whole_groups);
            if (!whole_groups) {
                continue;
            }
            fc(a.desc(), p.desc());
            fv(b.desc(), p.desc());
            // Packed to planar must be bit-exact between the portable and vector kernels.
            EXPECT_TRUE(a == b);
            image pa(packed, width, 2), pb(packed, width, 2);
            gc(pa.type(), planar.type())(pa.desc(), planar.desc());
            gv(pb.type(), planar.type())(pb.desc(), planar.desc());
            if (packed == fourcc::Y411) {
                EXPECT_TRUE(pa == pb);
            } else {
                // rounded pair means inside the 16-pixel steps, truncated after them
                const int steps = width >= 17 ? (width - 17) / 16 + 1 : 0;
                // The vector packer rounds pair means only inside full 16-pixel steps that still
                // have another pixel after them. Width 34 gives 2 steps, so pixels 0 to 31 round
                // and 32 and 33 truncate; width 32 gives 1 step and width 16 none.
                for (int y = 0; y < 2; ++y) {
                    for (int x = 0; x < width; x += 2) {
                        const int round = x < 16 * steps ? 1 : 0;
                        const int u = (planar.get<uint8_t>(x, y, 1) +
                                       planar.get<uint8_t>(x + 1, y, 1) + round) >>
                                      1;
                        const int v = (planar.get<uint8_t>(x, y, 2) +
                                       planar.get<uint8_t>(x + 1, y, 2) + round) >>
                                      1;
                        // Each YUY2 pair takes four bytes: Y of x at 2x, the pair's U at 2x+1, Y
                        // of x+1 at 2x+2 and the pair's V at 2x+3.
                        ASSERT_EQ(pb.get<uint8_t>(2 * x + 1, y), u);
                        ASSERT_EQ(pb.get<uint8_t>(2 * x + 3, y), v);
                        ASSERT_EQ(pb.get<uint8_t>(2 * x, y), planar.get<uint8_t>(x, y, 0));
                        // The portable packer's U is always the truncated mean of the pair.
                        ASSERT_EQ(
                            pa.get<uint8_t>(2 * x + 1, y),
                            (planar.get<uint8_t>(x, y, 1) + planar.get<uint8_t>(x + 1, y, 1)) >> 1);
                    }
                }
            }
        }
    }
}

// U alternates 1 and 2, so each pair mean is 1.5: the portable kernel gives 1, and the vector
// kernel gives 2 inside a step. Width 34 has two steps, so the last pair, whose U is at byte 65,
// truncates to 1.
TEST(YuvConvert, Yuy2ChromaMeanListedCase) {
    image planar(fourcc::YU8p, 34, 1);
    for (int x = 0; x < 34; ++x) {
        set_yuv(planar, x, 0, 50, 1 + (x & 1), 128);
    }
    image c(fourcc::YUY2, 34, 1), s(fourcc::YUY2, 34, 1);
    get_transform_YUY2_YUV8p_c(c.type(), planar.type())(c.desc(), planar.desc());
    get_transform_YUY2_YUV8p_sse41(s.type(), planar.type())(s.desc(), planar.desc());
    EXPECT_EQ(c.get<uint8_t>(1, 0), 1);
    EXPECT_EQ(s.get<uint8_t>(1, 0), 2);          // inside a step
    EXPECT_EQ(s.get<uint8_t>(4 * 16 + 1, 0), 1); // pixels 32, 33: after the last step
}

TEST(YuvConvert, Yuv16pToRgb) {
    // neutral pixel
    image src(fourcc::YUGp, 9, 2);
    // Chroma at 32768 is neutral, so R, G and B all equal Y. Each line gets a different luma so a
    // vertical flip can be seen.
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 9; ++x) {
            src.set<uint16_t>(x, y, static_cast<uint16_t>(1000 * (y + 1) + 0x1234), 0);
            src.set<uint16_t>(x, y, 32768, 1);
            src.set<uint16_t>(x, y, 32768, 2);
        }
    }
    for (auto get :
         {&get_transform_yuv16p_to_dst_function_c, &get_transform_yuv16p_to_dst_function_sse41}) {
        image bgra(fourcc::BGR4, 9, 2), rgb6(fourcc::RGB6, 9, 2), flipped(fourcc::BGR4, 9, 2);
        get(bgra.type(), src.type())(bgra.desc(upright), src.desc());
        get(rgb6.type(), src.type())(rgb6.desc(upright), src.desc());
        get(flipped.type(), src.type())(flipped.desc(0), src.desc());
        EXPECT_EQ(bgra.get<uint8_t>(0, 0), (1000 + 0x1234) >> 8);
        EXPECT_EQ(bgra.get<uint8_t>(32 + 2, 1), (2000 + 0x1234) >> 8);
        // RGB6 keeps the full 16-bit Y and puts 65535 in the fourth sample of each pixel.
        EXPECT_EQ(rgb6.get<uint16_t>(0, 0), 1000 + 0x1234);
        EXPECT_EQ(rgb6.get<uint16_t>(3, 0), 65535);
        // without bit 2 the first source line lands on the last destination line
        EXPECT_EQ(flipped.get<uint8_t>(0, 1), (1000 + 0x1234) >> 8);
        EXPECT_EQ(flipped.get<uint8_t>(0, 0), (2000 + 0x1234) >> 8);
    }
}

// The SSE4.1 getter is used without a null check, so it must accept every width from 1 to 70 for
// all three destinations, and the outputs must match byte for byte.
TEST(YuvConvert, Yuv16pVectorMatchesPortableForWidths1To70) {
    for (fourcc df : {fourcc::BGR3, fourcc::BGR4, fourcc::RGB6}) {
        for (int width = 1; width <= 70; ++width) {
            SCOPED_TRACE(std::to_string(width));
            image src(fourcc::YUGp, width, 3);
            src.fill_random_bytes(width);
            image a(df, width, 3), b(df, width, 3);
            get_transform_yuv16p_to_dst_function_c(a.type(), src.type())(a.desc(), src.desc());
            get_transform_yuv16p_to_dst_function_sse41(b.type(), src.type())(b.desc(), src.desc());
            EXPECT_TRUE(a == b);
        }
    }
}

TEST(YuvConvert, FloatPlanarToRgb6) {
    // The portable getter has no float-source path; only the SSE4.1 getter converts YUfp.
    EXPECT_EQ(get_transform_yuv16p_to_dst_function_c({fourcc::RGB6, {4, 1}, 0},
                                                     {fourcc::YUfp, {4, 1}, 0}),
              nullptr);
    for (int width = 1; width <= 70; ++width) {
        image src(fourcc::YUfp, width, 2);
        std::mt19937 rng(width);
        std::uniform_real_distribution<float> dist(-0.1f, 1.1f);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < width; ++x) {
                for (int p = 0; p < 3; ++p) {
                    // Pixel 0 gets 0.5 in all planes, the neutral colour; the rest are drawn from
                    // -0.1 to 1.1 so both clamps are reached.
                    src.set<float>(x, y, x == 0 ? 0.5f : dist(rng), p);
                }
            }
        }
        image d(fourcc::RGB6, width, 2);
        get_transform_yuv16p_to_dst_function_sse41(d.type(), src.type())(d.desc(upright),
                                                                         src.desc());
        // 0.5*65535 = 32767.5, which std::nearbyint rounds to the even 32768 under the default
        // rounding mode.
        EXPECT_EQ(d.get<uint16_t>(0, 0), 32768);
        EXPECT_EQ(d.get<uint16_t>(2, 0), 32768);
        const auto to16 = [](float v) {
            // Rounds to nearest and clamps to 0..65535, giving the reference value for each
            // channel.
            const float r = std::nearbyint(v * 65535.f);
            return static_cast<uint16_t>(r < 0.f ? 0.f : r > 65535.f ? 65535.f : r);
        };
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < width; ++x) {
                const float Y = src.get<float>(x, y, 0), U = src.get<float>(x, y, 1) - 0.5f,
                            V = src.get<float>(x, y, 2) - 0.5f;
                ASSERT_EQ(d.get<uint16_t>(4 * x, y), to16(Y + 1.770f * U));
                // Green is formed in two steps, V term first, which sets the order of float
                // rounding that the exact comparison depends on.
                const float g = Y - 0.714f * V;
                ASSERT_EQ(d.get<uint16_t>(4 * x + 1, y), to16(g - 0.344f * U));
                ASSERT_EQ(d.get<uint16_t>(4 * x + 2, y), to16(Y + 1.403f * V));
                ASSERT_EQ(d.get<uint16_t>(4 * x + 3, y), 65535);
            }
        }
    }
}

// The top-left 2x2 block has U values 1, 2, 2, 2, V is 200 everywhere, and luma is x + y.
TEST(YuvConvert, Yv12Subsampling) {
    image src(fourcc::YU8p, 32, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 32; ++x) {
            set_yuv(src, x, y, x + y, (x == 0 && y == 0) ? 1 : 2, 200);
        }
    }
    image c(fourcc::YV12, 32, 2), s(fourcc::YV12, 32, 2);
    get_transform_YUV8p_to_YV12_c(c.type(), src.type())(c.desc(), src.desc());
    // The vector kernel rounds vertical pair means and then their mean: ((1+2+1)>>1 + (2+2+1)>>1 +
    // 1)>>1 = (2+2+1)>>1 = 2, while the portable kernel gives 7>>2 = 1.
    get_transform_YUV8p_to_YV12_sse41(s.type(), src.type())(s.desc(), src.desc());
    EXPECT_EQ(c.get<uint8_t>(0, 0, 2), 1); // U plane: truncated mean of 1, 2, 2, 2
    EXPECT_EQ(s.get<uint8_t>(0, 0, 2), 2); // rounded means
    // Plane 1 holds V and plane 2 holds U, and luma is copied, so (5, 1) holds 5 + 1 = 6.
    EXPECT_EQ(c.get<uint8_t>(0, 0, 1), 200);
    EXPECT_EQ(c.get<uint8_t>(5, 1, 0), 6);
    // The SSE4.1 YV12 getter refuses width 31 while the portable getter takes it, and the SSSE3
    // RGB getter refuses width 15.
    EXPECT_EQ(
        get_transform_YUV8p_to_YV12_sse41({fourcc::YV12, {31, 2}, 0}, {fourcc::YU8p, {31, 2}, 0}),
        nullptr);
    EXPECT_NE(get_transform_YUV8p_to_YV12_c({fourcc::YV12, {31, 2}, 0}, {fourcc::YU8p, {31, 2}, 0}),
              nullptr);
    EXPECT_EQ(
        get_transform_YUV8p_to_RGB_ssse3({fourcc::BGR4, {15, 2}, 0}, {fourcc::YU8p, {15, 2}, 0}),
        nullptr);
}

// For widths 1 to 70 and heights 1, 2 and 5, portable chroma must be the truncated mean of each
// 2x2 block. Vector chroma must be the rounded mean of rounded vertical pairs, and the vector
// getter returns null below width 32.
TEST(YuvConvert, Yv12VectorFollowsRoundedMeansForOddAndEvenSizes) {
    for (int width = 1; width <= 70; ++width) {
        for (int height : {1, 2, 5}) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            image src(fourcc::YU8p, width, height);
            src.fill_random_bytes(width * 7 + height);
            image c(fourcc::YV12, width, height), s(fourcc::YV12, width, height);
            get_transform_YUV8p_to_YV12_c(c.type(), src.type())(c.desc(), src.desc());
            auto fv = get_transform_YUV8p_to_YV12_sse41(s.type(), src.type());
            // An odd height's last chroma line (GStreamer reads half the height rounded up)
            // comes from the last line alone, as an odd width's last column.
            const int cw = (width + 1) / 2;
            const int ch = (height + 1) / 2;
            for (int y = 0; y < ch; ++y) {
                const int t = 2 * y, u = t + 1 < height ? t + 1 : t;
                for (int x = 0; x < cw; ++x) {
                    // At an odd width the last block reuses its left column: width 5 gives cw 3,
                    // and block 2 reads column 4 twice. u does the same for the last line at an
                    // odd height.
                    const int l = 2 * x, r = l + 1 < width ? l + 1 : l;
                    const int a = src.get<uint8_t>(l, t, 1), b = src.get<uint8_t>(r, t, 1);
                    const int cc = src.get<uint8_t>(l, u, 1), d = src.get<uint8_t>(r, u, 1);
                    // Source plane 1 (U) is expected in destination plane 2.
                    ASSERT_EQ(c.get<uint8_t>(x, y, 2), (a + b + cc + d) >> 2) << x << "," << y;
                }
            }
            EXPECT_EQ(c.bytes(0), src.bytes(0));
            if (width < 32) {
                EXPECT_EQ(fv, nullptr);
                continue;
            }
            fv(s.desc(), src.desc());
            // Luma must be copied unchanged by the vector kernel as well.
            EXPECT_EQ(s.bytes(0), src.bytes(0));
            for (int y = 0; y < ch; ++y) {
                const int t = 2 * y, u = t + 1 < height ? t + 1 : t;
                for (int x = 0; x < cw; ++x) {
                    const int l = 2 * x, r = l + 1 < width ? l + 1 : l;
                    const int a = src.get<uint8_t>(l, t, 2), b = src.get<uint8_t>(r, t, 2);
                    const int cc = src.get<uint8_t>(l, u, 2), d = src.get<uint8_t>(r, u, 2);
                    // Source plane 2 (V) is expected in destination plane 1, with the vertical
                    // pairs a+cc and b+d rounded first.
                    ASSERT_EQ(s.get<uint8_t>(x, y, 1),
                              (((a + cc + 1) >> 1) + ((b + d + 1) >> 1) + 1) >> 1)
                        << x << "," << y;
                }
            }
        }
    }
}

} // namespace
