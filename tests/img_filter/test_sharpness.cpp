// Sharpness and denoise: the parameter tables, listed results in 8 and 16 bits, borders, slices,
// planar chroma, the 5x5 plane mean, and the SSE4.1 kernels against the portable ones.

#include "img_filter/sharpness/sharpness_denoise.h"

#include "test_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using test_image = test_images::owned_image;
using img::fourcc;
namespace sd = img_filter::sharpness_denoise;
namespace sdd = img_filter::sharpness_denoise::detail;

namespace {

using sharpness_kernel = sd::kernel_func;

// Writes v through at<T> to each of the width × height positions of one plane; T sets the sample
// type, uint8_t for the 8-bit formats and uint16_t for Y16 in the calls below.
template <typename T>
void fill(test_image& im, int plane, T v) {
    for (int y = 0; y < im.height(); ++y) {
        for (int x = 0; x < im.width(); ++x) {
            im.at<T>(plane, x, y) = v;
        }
    }
}

// Checks the sharpen terms for sharpness values with denoise at 0. The float terms are the integer
// ones over 4096, for example 5125 / 4096 = 1.251220703125 and 41 / 4096 = 0.010009765625. These
// are exact binary fractions, so EXPECT_EQ can compare floats. Sharpness 0, 15 and -3 all give
// zero terms.
TEST(SharpnessParams, SharpenTable) {
    struct row {
        int sharpness, center, sum;
        float fcenter, fsum;
    } rows[] = {
        {1, 5125, 41, 1.251220703125f, 0.010009765625f},
        {7, 8200, 164, 2.001953125f, 0.0400390625f},
        {9, 10290, 245, 2.51220703125f, 0.059814453125f},
        {10, 11552, 304, 2.8203125f, 0.07421875f},
        {12, 16236, 492, 3.9638671875f, 0.1201171875f},
        {13, 20336, 656, 4.96484375f, 0.16015625f},
        {14, 26912, 928, 6.5703125f, 0.2265625f},
        {0, 0, 0, 0.0f, 0.0f},
        {15, 0, 0, 0.0f, 0.0f},
        {-3, 0, 0, 0.0f, 0.0f},
    };
    for (const auto& r : rows) {
        const sdd::alg_params2 p = sdd::calc_alg_params2_y8(0, r.sharpness);
        EXPECT_EQ(p.sharpen_center, r.center) << r.sharpness;
        EXPECT_EQ(p.sharpen_sum, r.sum) << r.sharpness;
        const sdd::alg_params_f32 f = sdd::calc_alg_params(0, r.sharpness);
        EXPECT_EQ(f.sharpen_center, r.fcenter) << r.sharpness;
        EXPECT_EQ(f.sharpen_sum, r.fsum) << r.sharpness;
    }
    // Arguments are denoise then sharpness, as in calc_alg_params2_y8. The denoise terms match the
    // denoise 20 row of DenoiseTable, and the sharpen weight 152 is four times the factor 38.
    const sdd::alg_params_y8 y = sdd::calc_alg_params_y8(20, 10);
    EXPECT_EQ(y.sharpen_factor, 38);
    EXPECT_EQ(y.sharpen_weight, 152);
    EXPECT_EQ(y.sharpen_shift, 11);
    EXPECT_EQ(y.denoise_gain, 64);
    EXPECT_EQ(y.denoise_bias, -64);
}

// The float strength is the integer gain over 64 (32 / 64 = 0.5, 96 / 64 = 1.5). The float bias is
// the integer bias over 256 (-112 / 256 = -0.4375). Denoise 25 and 30 give the same values, and 0
// and -4 both give zero.
TEST(SharpnessParams, DenoiseTable) {
    struct row {
        int denoise, gain, bias;
        float strength, fbias;
    } rows[] = {
        {0, 0, 0, 0.0f, 0.0f},          {10, 32, -32, 0.5f, -0.125f},   {20, 64, -64, 1.0f, -0.25f},
        {25, 96, -112, 1.5f, -0.4375f}, {30, 96, -112, 1.5f, -0.4375f}, {-4, 0, 0, 0.0f, 0.0f},
    };
    for (const auto& r : rows) {
        const sdd::alg_params2 p = sdd::calc_alg_params2_y8(r.denoise, 0);
        EXPECT_EQ(p.denoise_gain, r.gain) << r.denoise;
        EXPECT_EQ(p.denoise_bias, r.bias) << r.denoise;
        const sdd::alg_params_f32 f = sdd::calc_alg_params(r.denoise, 0);
        EXPECT_FLOAT_EQ(f.denoise_strength, r.strength) << r.denoise;
        EXPECT_FLOAT_EQ(f.denoise_bias, r.fbias) << r.denoise;
    }
}

TEST(SharpnessY8, ListedResults) {
    // A single 200 in a field of 100, denoise 20: 128.
    test_image src(fourcc::Y800, 9, 9);
    // The 5x5 sum around (4,4) is 24 × 100 + 200 = 2600, the same sum the direct call passes with
    // the same params. That call passes an edge value of 0, because the neighbours of the center
    // pixel are symmetric.
    fill<uint8_t>(src, 0, 100);
    src.at(0, 4, 4) = 200;
    test_image dst(fourcc::Y800, 9, 9);
    sdd::apply_y8_c_v0(dst.desc(), src.desc(), 0, 20);
    EXPECT_EQ(dst.at(0, 4, 4), 128);

    // Vertical step 100 | 200, sharpness 7: the pixel left of the step becomes 60.
    test_image step(fourcc::Y800, 10, 7);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 10; ++x) {
            // Columns 0 to 4 hold 100 and columns 5 to 9 hold 200, so column 4 is the last pixel
            // before the step.
            step.at(0, x, y) = x <= 4 ? 100 : 200;
        }
    }
    test_image out(fourcc::Y800, 10, 7);
    sdd::apply_y8_c_v0(out.desc(), step.desc(), 7, 0);
    EXPECT_EQ(out.at(0, 4, 3), 60);
    // The same pixel through the per-pixel function. The arguments are its value 100; the edge
    // 255, which is 2 × (3 × 200 − 3 × 100) capped as in Sse41Y8FollowsItsFixedPointFormula; and
    // the 5x5 sum 5 × (3 × 100 + 2 × 200) = 3500.
    EXPECT_EQ(sdd::sharpness_denoise_y8_apply_c(100, 255, 3500, sdd::calc_alg_params2_y8(0, 7)),
              60);
    EXPECT_EQ(sdd::sharpness_denoise_y8_apply_c(200, 0, 2600, sdd::calc_alg_params2_y8(20, 0)),
              128);
}

// The same isolated-peak case as the 8-bit test at ten times the scale, 1000 and 2000 instead of
// 100 and 200. It lands on 1280, ten times the 8-bit 128.
TEST(SharpnessY16, ListedResults) {
    test_image src(fourcc::Y16, 9, 9);
    fill<uint16_t>(src, 0, 1000);
    src.at<uint16_t>(0, 4, 4) = 2000;
    test_image dst(fourcc::Y16, 9, 9);
    sdd::apply_y16_c_v0(dst.desc(), src.desc(), 0, 20);
    EXPECT_EQ(dst.at<uint16_t>(0, 4, 4), 1280);

    // Uniform 63, denoise 1: single-precision rounding lowers it to 62.
    fill<uint16_t>(src, 0, 63);
    sdd::apply_y16_c_v0(dst.desc(), src.desc(), 0, 1);
    EXPECT_EQ(dst.at<uint16_t>(0, 4, 4), 62);
}

// Covers 6 values, including the extremes 0 and 255, × 15 sharpness × 26 denoise = 2340 runs.
// Every output must equal its input on a flat image, borders included. ASSERT stops at the first
// failing combination.
TEST(SharpnessY8, UniformUnchangedForEveryPair) {
    for (int value : {0, 1, 77, 128, 254, 255}) {
        test_image src(fourcc::Y800, 8, 6);
        fill<uint8_t>(src, 0, static_cast<uint8_t>(value));
        for (int sharpness = 0; sharpness <= 14; ++sharpness) {
            for (int denoise = 0; denoise <= 25; ++denoise) {
                test_image dst(fourcc::Y800, 8, 6);
                sdd::apply_y8_c_v0(dst.desc(), src.desc(), sharpness, denoise);
                ASSERT_EQ(dst.bytes(), src.bytes()) << value << " " << sharpness << " " << denoise;
            }
        }
    }
}

TEST(Sharpness, OutOfRangeValuesActAsLimits) {
    for (fourcc f : {fourcc::Y800, fourcc::Y16}) {
        test_image src(f, 40, 12);
        src.fill_random_samples(11);
        for (auto get : {sd::get_sharpness_denoise_c, sd::get_sharpness_denoise_sse41}) {
            // Width 40 is at least the 32-pixel minimum the SSE4.1 getter asks of Y800, and Y16
            // needs less, so neither getter may return null here.
            const sharpness_kernel k = get(src.type(), src.type());
            ASSERT_NE(k, nullptr);
            test_image a(f, 40, 12), b(f, 40, 12);
            // Kernel arguments are (dst, src, sharpness, denoise). Denoise 30 must match the limit
            // 25, and below, sharpness 15 must match 0.
            k(a.desc(), src.desc(), 3, 30);
            k(b.desc(), src.desc(), 3, 25);
            EXPECT_EQ(a.bytes(), b.bytes());
            k(a.desc(), src.desc(), 15, 5);
            k(b.desc(), src.desc(), 0, 5);
            EXPECT_EQ(a.bytes(), b.bytes());
        }
    }
}

TEST(Sharpness, BordersAndNarrowImages) {
    // Width 4: every line copied. Height 1, 2, 3: copied.
    for (auto [w, h] : {std::pair{4, 9}, {9, 1}, {9, 2}, {9, 3}, {1, 5}, {2, 2}}) {
        for (fourcc f : {fourcc::Y800, fourcc::Y16}) {
            // Seeds the random fill with w + h so each size gets different content.
            test_image src(f, w, h);
            src.fill_random_samples(static_cast<uint32_t>(w + h));
            test_image dst(f, w, h);
            // Sharpness 9 and denoise 12 are both active, so an identical output shows the pixels
            // were copied rather than filtered to the same values.
            sd::get_sharpness_denoise_c(src.type(), src.type())(dst.desc(), src.desc(), 9, 12);
            EXPECT_EQ(dst.bytes(), src.bytes()) << w << "x" << h;
        }
    }
    // Larger image: the two border lines and columns on each side are copies.
    test_image src(fourcc::Y800, 12, 10);
    src.fill_random_samples(3);
    test_image dst(fourcc::Y800, 12, 10);
    // Uses the strongest in-range settings, so a border pixel that differed would not hide behind
    // a weak filter.
    sdd::apply_y8_c_v0(dst.desc(), src.desc(), 14, 25);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 12; ++x) {
            // Two lines and two columns on each side, the reach of a 5x5 window around its center.
            if (y < 2 || y >= 8 || x < 2 || x >= 10) {
                EXPECT_EQ(dst.at(0, x, y), src.at(0, x, y)) << x << " " << y;
            }
        }
    }
}

TEST(Sharpness, Getters) {
    // Builds a type of the given format and width, with height 8.
    const auto t = [](fourcc f, int w) { return img::make_img_type(f, {w, 8}); };
    EXPECT_EQ(sd::get_sharpness_denoise_c(t(fourcc::Y800, 4), t(fourcc::Y800, 4)),
              &sdd::apply_y8_c_v0);
    EXPECT_EQ(sd::get_sharpness_denoise_c(t(fourcc::YU8p, 4), t(fourcc::YU8p, 4)),
              &sdd::apply_y8_c_v0);
    EXPECT_EQ(sd::get_sharpness_denoise_c(t(fourcc::Y16, 4), t(fourcc::Y16, 4)),
              &sdd::apply_y16_c_v0);
    EXPECT_EQ(sd::get_sharpness_denoise_c(t(fourcc::YUGp, 4), t(fourcc::YUGp, 4)),
              &sdd::apply_y16_c_v0);
    // Source and destination must agree in width and format, and BGR4 has no kernel at all.
    EXPECT_EQ(sd::get_sharpness_denoise_c(t(fourcc::Y800, 4), t(fourcc::Y800, 5)), nullptr);
    EXPECT_EQ(sd::get_sharpness_denoise_c(t(fourcc::Y16, 8), t(fourcc::Y800, 8)), nullptr);
    EXPECT_EQ(sd::get_sharpness_denoise_c(t(fourcc::BGR4, 8), t(fourcc::BGR4, 8)), nullptr);
    // SSE4.1 refuses Y800 below width 32 and Y16 below width 8, but accepts them at 32 and 8.
    EXPECT_EQ(sd::get_sharpness_denoise_sse41(t(fourcc::Y800, 31), t(fourcc::Y800, 31)), nullptr);
    EXPECT_EQ(sd::get_sharpness_denoise_sse41(t(fourcc::Y800, 32), t(fourcc::Y800, 32)),
              &sdd::apply_y8_sse4_1_v0);
    EXPECT_EQ(sd::get_sharpness_denoise_sse41(t(fourcc::YU8p, 32), t(fourcc::YU8p, 32)),
              &sdd::apply_y8_sse4_1_v0);
    EXPECT_EQ(sd::get_sharpness_denoise_sse41(t(fourcc::Y16, 7), t(fourcc::Y16, 7)), nullptr);
    EXPECT_EQ(sd::get_sharpness_denoise_sse41(t(fourcc::YUGp, 8), t(fourcc::YUGp, 8)),
              &sdd::apply_y16_sse4_1_v0);
}

// SIMD variants against the portable ones at widths that are not a multiple of the vector width.
TEST(Sharpness, Sse41CloseToPortable) {
    // Each pair is (sharpness, denoise) in the kernel's argument order.
    const int pairs[][2] = {{0, 20}, {7, 0}, {14, 25}, {3, 10}, {1, 1}, {9, 0}, {0, 3}};
    for (int w : {32, 33, 45, 70}) {
        for (fourcc f : {fourcc::Y800, fourcc::Y16}) {
            // The 8-bit SIMD blends divide by 256 where the portable kernel divides by 255;
            // the sharpening gain amplifies that difference.
            const int bound = f == fourcc::Y800 ? 8 : 2;
            // Gives 16-bit widths 8, 9, 21 and 46, none a multiple of 16.
            const int wide = f == fourcc::Y800 ? w : w - 24; // 16-bit from width 8
            test_image src(f, wide, 11, 6);
            src.fill_random_samples(static_cast<uint32_t>(w), f == fourcc::Y800 ? 255u : 65535u);
            for (const auto& p : pairs) {
                test_image a(f, wide, 11), b(f, wide, 11, 10);
                sd::get_sharpness_denoise_c(src.type(), src.type())(a.desc(), src.desc(), p[0],
                                                                    p[1]);
                sd::get_sharpness_denoise_sse41(src.type(), src.type())(b.desc(), src.desc(), p[0],
                                                                        p[1]);
                // Keeps the largest absolute difference between the portable and SSE4.1 outputs
                // over the whole image, borders included.
                int worst = 0;
                for (int y = 0; y < 11; ++y) {
                    for (int x = 0; x < wide; ++x) {
                        const int va = f == fourcc::Y800 ? a.at(0, x, y) : a.at<uint16_t>(0, x, y);
                        const int vb = f == fourcc::Y800 ? b.at(0, x, y) : b.at<uint16_t>(0, x, y);
                        worst = std::max(worst, std::abs(va - vb));
                    }
                }
                EXPECT_LE(worst, bound) << "w=" << wide << " s=" << p[0] << " d=" << p[1];
            }
        }
    }
}

// The 8-bit SIMD arithmetic, written out per pixel (Q15 rounding multiplies).
int simd8_model(int c, int e, int s, const sdd::alg_params2& p) {
    // Q15 rounding product: (a × b + 2^14) >> 15.
    const auto rnd = [](int a, int b) { return (a * b + 16384) >> 15; };
    int d = c;
    if (p.denoise_gain != 0) {
        // 1310 / 32768 is about 1/25, so m is the mean of the 25 window samples. For example, s =
        // 2600 gives (3406000 + 16384) >> 15 = 104.
        const int m = (s * 1310 + 16384) >> 15;
        // The denoise weight grows as the edge value e falls, so flat areas are smoothed most.
        // With e = 0, gain 64 and bias -64 it is -64 + 255 = 191.
        const int w = std::clamp(p.denoise_bias + (((255 - e) * p.denoise_gain) >> 6), 0, 255);
        // Moves c toward the mean by w / 256. For the 200 peak, rnd(104 − 200, 128 × 191) = -72,
        // so d = 128, the same as the portable result.
        d = c + rnd(m - c, 128 * w);
    }
    // A zero sharpen_center turns sharpening off, which happens for sharpness 0, 15 and
    // out-of-range values.
    if (p.sharpen_center == 0) {
        return std::clamp(d, 0, 255);
    }
    // The sharpened value is d × center / 4096 − s × sum / 4096. For the step pixel (d = 100,
    // center 8200, sum 164, s = 3500) that is rnd(800, 8200) − rnd(3500, 1312) = 200 − 140 = 60.
    const int h = std::clamp(rnd(8 * d, p.sharpen_center) - rnd(s, 8 * p.sharpen_sum), 0, 255);
    // Blends toward the sharpened value by e / 256, so edges are sharpened most. With e = 255, 100
    // + rnd(-40, 32640) = 100 − 40 = 60, matching the listed portable result.
    return std::clamp(d + rnd(h - d, 128 * e), 0, 255);
}

TEST(Sharpness, Sse41Y8FollowsItsFixedPointFormula) {
    test_image src(fourcc::Y800, 41, 9);
    src.fill_random_samples(12);
    // Columns 0 to 19 are overwritten with values 90 to 96, while the right part keeps random
    // content.
    for (int y = 0; y < 9; ++y) { // smooth areas too, so that denoise acts
        for (int x = 0; x < 20; ++x) {
            src.at(0, x, y) = static_cast<uint8_t>(90 + (x + y) % 7);
        }
    }
    const int pairs[][2] = {{0, 20}, {7, 0}, {14, 25}, {3, 10}, {11, 6}};
    for (const auto& pr : pairs) {
        test_image dst(fourcc::Y800, 41, 9);
        sdd::apply_y8_sse4_1_v0(dst.desc(), src.desc(), pr[0], pr[1]);
        // calc_alg_params2_y8 takes denoise first, while the kernel took sharpness first, hence
        // the swapped indices.
        const sdd::alg_params2 p = sdd::calc_alg_params2_y8(pr[1], pr[0]);
        // Only interior pixels are checked, two away from every edge, so the whole 5x5 and 3x3
        // windows lie inside the image.
        for (int y = 2; y < 7; ++y) {
            for (int x = 2; x < 39; ++x) {
                int s = 0;
                for (int j = -2; j <= 2; ++j) {
                    for (int i = -2; i <= 2; ++i) {
                        s += src.at(0, x + i, y + j);
                    }
                }
                const auto px = [&](int i, int j) { return int(src.at(0, x + i, y + j)); };
                // gx is the right column of the 3x3 window minus the left column, and gy is the
                // bottom row minus the top row. e is twice |gx| + |gy|, capped at 255.
                const int gx = px(1, -1) + px(1, 0) + px(1, 1) - px(-1, -1) - px(-1, 0) - px(-1, 1);
                const int gy = px(-1, 1) + px(0, 1) + px(1, 1) - px(-1, -1) - px(0, -1) - px(1, -1);
                const int e = std::min(2 * (std::abs(gx) + std::abs(gy)), 255);
                ASSERT_EQ(dst.at(0, x, y), simd8_model(px(0, 0), e, s, p))
                    << x << " " << y << " " << pr[0] << "/" << pr[1];
            }
        }
    }
}

// The result must not depend on how many slices the image was cut into.
TEST(Sharpness, SlicedRunEqualsWholeRun) {
    for (fourcc f : {fourcc::Y800, fourcc::Y16, fourcc::YU8p, fourcc::YUGp}) {
        for (auto get : {sd::get_sharpness_denoise_c, sd::get_sharpness_denoise_sse41}) {
            test_image src(f, 37, 29, 2);
            src.fill_random_samples(21);
            const sharpness_kernel k = get(src.type(), src.type());
            ASSERT_NE(k, nullptr);
            test_image whole(f, 37, 29);
            k(whole.desc(), src.desc(), 6, 13);
            // 29 lines divide evenly by none of 2, 3 or 7, so the slices cannot all be the same
            // height.
            for (int count : {2, 3, 7}) {
                test_image parts(f, 37, 29);
                const auto d = test_images::slice(parts.desc(), count);
                const auto s = test_images::slice(src.desc(), count);
                for (int i = 0; i < count; ++i) {
                    k(d[i], s[i], 6, 13);
                }
                // Compares every plane, so the chroma planes of YU8p and YUGp are checked as well.
                for (int p = 0; p < img::get_plane_count(f); ++p) {
                    EXPECT_EQ(parts.bytes(p), whole.bytes(p))
                        << img::to_uint(f) << " slices " << count << " plane " << p;
                }
            }
        }
    }
}

TEST(Sharpness, SliceWithLinesAboveFiltersItsFirstLines) {
    test_image src(fourcc::Y800, 10, 12);
    fill<uint8_t>(src, 0, 100);
    src.at(0, 5, 4) = 140;
    auto s = src.desc();
    s.planes[0].data += 4 * s.planes[0].pitch;
    s.dim.cy = 4;
    test_image dst(fourcc::Y800, 10, 4);
    // With no flags set, the slice's first line counts as an image border and is copied.
    s.flags = 0;
    sdd::apply_y8_c_v0(dst.desc(), s, 0, 25);
    EXPECT_EQ(0, std::memcmp(dst.ptr(0, 0, 0), src.ptr(0, 0, 4), 10));
    s.flags = img::desc_flags::lines_above_valid | img::desc_flags::lines_below_valid;
    sdd::apply_y8_c_v0(dst.desc(), s, 0, 25);
    EXPECT_NE(0, std::memcmp(dst.ptr(0, 0, 0), src.ptr(0, 0, 4), 10));
}

TEST(SharpnessPlanar, ChromaCopiedOrAveraged) {
    for (fourcc f : {fourcc::YU8p, fourcc::YUGp}) {
        test_image src(f, 40, 9);
        src.fill_random_samples(4);
        for (auto get : {sd::get_sharpness_denoise_c, sd::get_sharpness_denoise_sse41}) {
            test_image dst(f, 40, 9);
            get(src.type(), src.type())(dst.desc(), src.desc(), 5, 0);
            EXPECT_EQ(dst.bytes(1), src.bytes(1));
            EXPECT_EQ(dst.bytes(2), src.bytes(2));
            get(src.type(), src.type())(dst.desc(), src.desc(), 0, 1);
            EXPECT_NE(dst.bytes(1), src.bytes(1));
            // an interior sample is the 5x5 mean (within the SIMD rounding)
            int s = 0;
            for (int y = 2; y <= 6; ++y) {
                for (int x = 8; x <= 12; ++x) {
                    s += f == fourcc::YU8p ? src.at(1, x, y) : src.at<uint16_t>(1, x, y);
                }
            }
            const int v = f == fourcc::YU8p ? dst.at(1, 10, 4) : dst.at<uint16_t>(1, 10, 4);
            // Allows a difference of one from the truncated mean, for the SIMD rounding.
            EXPECT_NEAR(v, s / 25, 1);
        }
    }
}

TEST(PlaneAvg5x5, ListedMeans) {
    // Uniform planes.
    struct row {
        fourcc f;
        int value, expect_c, expect_simd;
    } rows[] = {{fourcc::Y800, 255, 255, 255},
                {fourcc::Y800, 77, 77, 77},
                {fourcc::Y16, 50000, 50000, 50001},
                {fourcc::Y16, 65535, 65535, 65535}};
    for (const auto& r : rows) {
        test_image src(r.f, 20, 7);
        if (r.f == fourcc::Y800) {
            fill<uint8_t>(src, 0, static_cast<uint8_t>(r.value));
        } else {
            fill<uint16_t>(src, 0, static_cast<uint16_t>(r.value));
        }
        test_image a(r.f, 20, 7), b(r.f, 20, 7);
        if (r.f == fourcc::Y800) {
            sdd::apply_y8_plane_5x5_avg_c(a.desc(), src.desc());
            sdd::apply_y8_plane_5x5_avg_ssse3_v0(b.desc(), src.desc());
            // Reads (9,3), which is at least two samples from every edge.
            EXPECT_EQ(a.at(0, 9, 3), r.expect_c);
            EXPECT_EQ(b.at(0, 9, 3), r.expect_simd);
        } else {
            sdd::apply_y16_plane_5x5_avg_c(a.desc(), src.desc());
            sdd::apply_y16_plane_5x5_avg_sse4_1_v0(b.desc(), src.desc());
            EXPECT_EQ(a.at<uint16_t>(0, 9, 3), r.expect_c);
            EXPECT_EQ(b.at<uint16_t>(0, 9, 3), r.expect_simd);
        }
    }
    // S = 38: SSSE3 mean 2, portable 1.
    test_image src(fourcc::Y800, 16, 5);
    // Every other sample keeps its initial zero, as the BGR4 check below relies on, so the 5x5 sum
    // at (8,2) is 38. 38 / 25 = 1.52.
    src.at(0, 8, 2) = 38;
    test_image a(fourcc::Y800, 16, 5), b(fourcc::Y800, 16, 5);
    sdd::apply_y8_plane_5x5_avg_c(a.desc(), src.desc());
    sdd::apply_y8_plane_5x5_avg_ssse3_v0(b.desc(), src.desc());
    EXPECT_EQ(a.at(0, 8, 2), 1);
    EXPECT_EQ(b.at(0, 8, 2), 2);
}

TEST(PlaneAvg5x5, PlanarBordersAndRefusals) {
    test_image src(fourcc::YU8p, 20, 64);
    src.fill_random_samples(6);
    test_image dst(fourcc::YU8p, 20, 64);
    sdd::apply_y8_plane_5x5_avg_c(dst.desc(), src.desc());
    for (int p = 1; p <= 2; ++p) {
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 20; ++x) {
                // The two outermost lines and columns of each chroma plane are copies.
                const bool border = y < 2 || y >= 62 || x < 2 || x >= 18;
                if (border) {
                    ASSERT_EQ(dst.at(p, x, y), src.at(p, x, y));
                } else {
                    int s = 0;
                    for (int j = -2; j <= 2; ++j) {
                        for (int i = -2; i <= 2; ++i) {
                            s += src.at(p, x + i, y + j);
                        }
                    }
                    // The portable mean truncates: it is the integer quotient of the sum by 25.
                    ASSERT_EQ(dst.at(p, x, y), s / 25);
                }
            }
        }
    }
    // Width 4 with the portable entry: exact copies.
    test_image small(fourcc::YU8p, 4, 6);
    small.fill_random_samples(7);
    test_image sdst(fourcc::YU8p, 4, 6);
    // Width 4 leaves no interior column, so planes 1 and 2 come out as exact copies.
    sdd::apply_y8_plane_5x5_avg_c(sdst.desc(), small.desc());
    EXPECT_EQ(sdst.bytes(1), small.bytes(1));
    EXPECT_EQ(sdst.bytes(2), small.bytes(2));
    // A BGR4 pair, and SIMD below its width: nothing written.
    test_image bgr(fourcc::BGR4, 20, 6);
    bgr.fill_random_samples(8);
    test_image bdst(fourcc::BGR4, 20, 6);
    sdd::apply_y8_plane_5x5_avg_c(bdst.desc(), bgr.desc());
    sdd::apply_y8_plane_5x5_avg_ssse3_v0(bdst.desc(), bgr.desc());
    // Neither entry writes to a BGR4 image, so the zero-initialised destination stays all zero.
    EXPECT_EQ(bdst.bytes(), std::vector<uint8_t>(bdst.bytes().size(), 0));
    test_image narrow(fourcc::Y800, 15, 6);
    narrow.fill_random_samples(9);
    test_image ndst(fourcc::Y800, 15, 6);
    // Width 15 is below the SSSE3 entry's minimum, yet width 16 is accepted in ListedMeans.
    sdd::apply_y8_plane_5x5_avg_ssse3_v0(ndst.desc(), narrow.desc());
    EXPECT_EQ(ndst.bytes(), std::vector<uint8_t>(ndst.bytes().size(), 0));
}

} // namespace
