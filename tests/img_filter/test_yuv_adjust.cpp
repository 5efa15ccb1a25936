// Brightness, contrast, saturation and hue on planar YUV: the factor tables, listed results in 8
// and 16 bits, neutral values, getters and the SSE4.1 kernels.

#include "img_filter/yuv_adjust/yuv_factors.h"
#include "img_filter/yuv_adjust/yuv_planar.h"

#include "test_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using test_image = test_images::owned_image;
using img::fourcc;
namespace yp = img_filter::yuv_planar;
namespace yd = img::yuv::detail;

namespace {

// The rows fit gain = 1 + c for c >= 0 capped at 3, gain = 1 + c/2 for c < 0 floored at 0, and
// offset = b + (1 - gain)/2 with b held in [-1, 1]. For example, c = 2 gives gain 3 and offset -1,
// and b = 0.1 with c = -2 gives gain 0 and offset 0.6. A NaN brightness ends at offset -1 and a
// NaN contrast at gain 0.
TEST(YuvFactors, BrightnessAndContrastTable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct row {
        float b, c, gain, offset;
    } rows[] = {
        {0.0f, 0.0f, 1.0f, 0.0f},  {0.25f, 0.0f, 1.0f, 0.25f}, {0.0f, 2.0f, 3.0f, -1.0f},
        {0.1f, -2.0f, 0.0f, 0.6f}, {0.0f, 1.0f, 2.0f, -0.5f},  {0.0f, -1.0f, 0.5f, 0.25f},
        {3.0f, 0.0f, 1.0f, 1.0f},  {-3.0f, 0.0f, 1.0f, -1.0f}, {0.0f, 5.0f, 3.0f, -1.0f},
        {0.0f, -5.0f, 0.0f, 0.5f}, {nan, 0.0f, 1.0f, -1.0f},   {0.0f, nan, 0.0f, 0.5f},
    };
    for (const auto& r : rows) {
        const yd::y_factors f = yd::calc_y_factors(r.b, r.c);
        EXPECT_FLOAT_EQ(f.gain, r.gain) << r.b << " " << r.c;
        EXPECT_FLOAT_EQ(f.offset, r.offset) << r.b << " " << r.c;
    }
}

TEST(YuvFactors, SaturationAndHue) {
    // Saturation 1 with hue 0 is the identity; saturation 0 leaves only the 0.5 offset, which puts
    // all chroma at the centre.
    yd::uv_factors f = yd::calc_uv_factors(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(f.direct, 1.0f);
    EXPECT_FLOAT_EQ(f.cross, 0.0f);
    EXPECT_FLOAT_EQ(f.offset, 0.0f);

    f = yd::calc_uv_factors(0.0f, 0.3f);
    EXPECT_FLOAT_EQ(f.direct, 0.0f);
    EXPECT_FLOAT_EQ(f.cross, 0.0f);
    EXPECT_FLOAT_EQ(f.offset, 0.5f);

    // Hue 0.5 moves all weight into the cross term; hue 1 with saturation 2 negates and doubles,
    // so the offset is (1 - (-2)) * 0.5 = 1.5.
    f = yd::calc_uv_factors(1.0f, 0.5f);
    EXPECT_NEAR(f.direct, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(f.cross, 1.0f);
    EXPECT_NEAR(f.offset, 0.0f, 1e-6f);

    f = yd::calc_uv_factors(2.0f, 1.0f);
    EXPECT_FLOAT_EQ(f.direct, -2.0f);
    EXPECT_NEAR(f.cross, 0.0f, 1e-6f);
    EXPECT_NEAR(f.offset, 1.5f, 1e-6f);

    // Exactly the single-precision formula.
    f = yd::calc_uv_factors(1.5f, 0.25f);
    // These use EXPECT_EQ rather than a tolerance, so the factors must come from this float value
    // of pi and single-precision cos and sin. The offset is checked against the factors just
    // returned.
    const float a = 3.1415927f * 0.25f;
    EXPECT_EQ(f.direct, 1.5f * std::cos(a));
    EXPECT_EQ(f.cross, 1.5f * std::sin(a));
    EXPECT_EQ(f.offset, (1.0f - (f.cross + f.direct)) * 0.5f);
}

// Brightness/contrast on 8-bit luma: input sample -> expected output.
TEST(YuvPlanar, BrightnessContrastY8Results) {
    // Each row's input fills the whole image, and every byte must equal the output. The contrast
    // rows fit tripling the distance from 128: 86 gives 128 - 3*42 = 2, 85 gives -1 and clamps to
    // 0, and 171 gives 257 and clamps to 255. Contrast -2 (gain 0) maps any input to 128.
    struct row {
        float b, c;
        int in, out;
    } rows[] = {
        {1.0f, 0.0f, 0, 255},    {1.0f, 0.0f, 17, 255},  {-1.0f, 0.0f, 255, 0},
        {3.0f, 0.0f, 3, 255},    {0.0f, 2.0f, 85, 0},    {0.0f, 2.0f, 86, 2},
        {0.0f, 2.0f, 128, 128},  {0.0f, 2.0f, 171, 255}, {0.0f, -2.0f, 0, 128},
        {0.0f, -2.0f, 255, 128}, {0.0f, -5.0f, 40, 128}, {0.5f, 0.0f, 10, 138},
    };
    for (const auto& r : rows) {
        test_image im(fourcc::Y800, 3, 2);
        for (auto& b : im.bytes()) {
            b = static_cast<uint8_t>(r.in);
        }
        yp::get_apply_y_params_c(im.type())(im.desc(), r.b, r.c);
        for (auto b : im.bytes()) {
            ASSERT_EQ(b, r.out) << "b=" << r.b << " c=" << r.c << " in=" << r.in;
        }
    }
}

// 16-bit luma centres on 32768: gain 0 sends both 1234 and 65535 to it, and contrast 2 leaves it
// unchanged, while full brightness and darkness reach 65535 and 0.
TEST(YuvPlanar, BrightnessContrastY16Results) {
    struct row {
        float b, c;
        int in, out;
    } rows[] = {
        {1.0f, 0.0f, 0, 65535},      {-1.0f, 0.0f, 65535, 0},    {0.0f, -2.0f, 1234, 32768},
        {0.0f, -2.0f, 65535, 32768}, {0.0f, 2.0f, 32768, 32768},
    };
    for (const auto& r : rows) {
        test_image im(fourcc::Y16, 5, 3);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                im.at<uint16_t>(0, x, y) = static_cast<uint16_t>(r.in);
            }
        }
        yp::get_apply_y_params_c(im.type())(im.desc(), r.b, r.c);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                ASSERT_EQ(im.at<uint16_t>(0, x, y), r.out) << r.b << " " << r.c << " " << r.in;
            }
        }
    }
}

// Brightness 0 with contrast 0, and saturation 1 with hue 0, are the neutral values. Both the
// portable and SSE4.1 kernels run at width 20, and all three planes must keep every byte, so no
// rounding may move a sample.
TEST(YuvPlanar, NeutralValuesWriteNothing) {
    test_image im(fourcc::YU8p, 20, 4);
    im.fill_random_samples(1);
    const test_image before = im;
    for (auto get_y : {yp::get_apply_y_params_c, yp::get_apply_y_params_sse4_1}) {
        get_y(im.type())(im.desc(), 0.0f, 0.0f);
    }
    for (auto get_uv : {yp::get_apply_uv_params_c, yp::get_apply_uv_params_sse4_1}) {
        get_uv(im.type())(im.desc(), 1.0f, 0.0f);
    }
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(im.bytes(p), before.bytes(p));
    }
}

// Saturation/hue on 8-bit chroma: (saturation, hue, U, V) -> (U', V').
TEST(YuvPlanar, SaturationHueY8Results) {
    // The rows fit U' = 128 + s*(U - 128) at hue 0, a swap of U and V at hue 0.5, and a mirror
    // about 128 at hue ±1: 200 mirrors to 56 and 0 to 256, which clamps to 255. Saturation 2 takes
    // 100 to 72 and 200 to 272, which clamps to 255.
    struct row {
        float s, h;
        int u, v, nu, nv;
    } rows[] = {
        {0.0f, 0.0f, 10, 240, 128, 128},  {1.0f, 0.5f, 10, 240, 240, 10},
        {1.0f, 1.0f, 0, 200, 255, 56},    {1.0f, -1.0f, 200, 0, 56, 255},
        {2.0f, 0.0f, 100, 200, 72, 255},  {2.0f, 0.0f, 30, 128, 0, 128},
        {9.0f, 0.0f, 129, 127, 128, 121},
    };
    for (const auto& r : rows) {
        test_image im(fourcc::YU8p, 2, 2);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                im.at(1, x, y) = static_cast<uint8_t>(r.u);
                im.at(2, x, y) = static_cast<uint8_t>(r.v);
                // Luma is set to 77 so the check below shows that the chroma kernel leaves plane 0
                // alone.
                im.at(0, x, y) = 77;
            }
        }
        yp::get_apply_uv_params_c(im.type())(im.desc(), r.s, r.h);
        // Only sample (1, 1) is checked, since all four samples got the same input.
        EXPECT_EQ(im.at(1, 1, 1), r.nu) << r.s << " " << r.h;
        EXPECT_EQ(im.at(2, 1, 1), r.nv) << r.s << " " << r.h;
        EXPECT_EQ(im.at(0, 1, 1), 77);
    }
}

TEST(YuvPlanar, SaturationZeroY16IsNeutral) {
    test_image im(fourcc::YUGp, 4, 2);
    im.fill_random_samples(5);
    yp::get_apply_uv_params_c(im.type())(im.desc(), 0.0f, 0.0f);
    for (int p = 1; p <= 2; ++p) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(im.at<uint16_t>(p, x, 1), 32768);
        }
    }
}

TEST(YuvPlanar, Getters) {
    const auto t = [](fourcc f, int w) { return img::make_img_type(f, {w, 4}); };
    // The 8-bit luma kernel serves both Y800 and the luma plane of YU8p, and the 16-bit one serves
    // Y16 and YUGp. Chroma getters refuse the luma-only formats, SSE4.1 getters refuse width 15,
    // and portable getters accept width 1.
    EXPECT_EQ(yp::get_apply_y_params_c(t(fourcc::Y800, 1)), &yp::detail::apply_y_params_y8_c);
    EXPECT_EQ(yp::get_apply_y_params_c(t(fourcc::YU8p, 1)), &yp::detail::apply_y_params_y8_c);
    EXPECT_EQ(yp::get_apply_y_params_c(t(fourcc::Y16, 1)), &yp::detail::apply_y_params_y16_c);
    EXPECT_EQ(yp::get_apply_y_params_c(t(fourcc::YUGp, 1)), &yp::detail::apply_y_params_y16_c);
    EXPECT_EQ(yp::get_apply_y_params_c(t(fourcc::BGR4, 16)), nullptr);
    EXPECT_EQ(yp::get_apply_uv_params_c(t(fourcc::Y800, 16)), nullptr);
    EXPECT_EQ(yp::get_apply_uv_params_c(t(fourcc::Y16, 16)), nullptr);
    EXPECT_EQ(yp::get_apply_uv_params_c(t(fourcc::YU8p, 1)), &yp::detail::apply_uv_params_y8_c);
    EXPECT_EQ(yp::get_apply_uv_params_c(t(fourcc::YUGp, 1)), &yp::detail::apply_uv_params_y16_c);
    EXPECT_EQ(yp::get_apply_y_params_sse4_1(t(fourcc::YU8p, 15)), nullptr);
    EXPECT_EQ(yp::get_apply_uv_params_sse4_1(t(fourcc::YU8p, 15)), nullptr);
    EXPECT_EQ(yp::get_apply_y_params_sse4_1(t(fourcc::YU8p, 16)),
              &yp::detail::apply_y_params_y8_sse4_1);
    EXPECT_EQ(yp::get_apply_y_params_sse4_1(t(fourcc::Y16, 16)),
              &yp::detail::apply_y_params_y16_sse4_1);
    EXPECT_EQ(yp::get_apply_uv_params_sse4_1(t(fourcc::YUGp, 16)),
              &yp::detail::apply_uv_params_y16_sse4_1);
    EXPECT_EQ(yp::get_apply_uv_params_sse4_1(t(fourcc::Y800, 16)), nullptr);
}

// SIMD against portable at widths that are not a multiple of the vector width, with padded
// and tight pitches.
TEST(YuvPlanar, Sse41MatchesPortable) {
    // Each pair is used first as brightness and contrast; then its first value becomes the hue and
    // its second sets the saturation.
    const float params[][2] = {
        {0.3f, 0.7f}, {-0.4f, -1.3f}, {0.9f, 2.0f}, {0.0f, -0.2f}, {-0.05f, 1.1f}};
    for (int w : {16, 17, 31, 33, 50}) {
        for (int pad : {0, 6}) {
            for (const auto& p : params) {
                for (fourcc f : {fourcc::YU8p, fourcc::YUGp}) {
                    // The last argument adds padding after each line, so pad 0 tests a tight pitch
                    // and pad 6 a padded one. Widths 17, 31, 33 and 50 also leave samples past the
                    // last whole 16.
                    test_image a(f, w, 3, pad);
                    a.fill_random_samples(static_cast<uint32_t>(w * 7 + pad));
                    test_image b = a;
                    yp::get_apply_y_params_c(a.type())(a.desc(), p[0], p[1]);
                    yp::get_apply_y_params_sse4_1(b.type())(b.desc(), p[0], p[1]);
                    // Luma from the two kernels must match byte for byte.
                    ASSERT_EQ(a.bytes(0), b.bytes(0)) << "w=" << w << " pad=" << pad;
                    // Saturation/hue: the SIMD forms floor each product (8-bit) or the sum
                    // (16-bit); the portable kernels truncate the sum.
                    test_image c = a;
                    test_image d = a;
                    // 2.5 + p[1] ranges from 1.2 to 4.5, so saturation always amplifies here; the
                    // hue is p[0].
                    const float sat = 0.5f + p[1] + 2.0f;
                    yp::get_apply_uv_params_c(c.type())(c.desc(), sat, p[0]);
                    yp::get_apply_uv_params_sse4_1(d.type())(d.desc(), sat, p[0]);
                    for (int pl = 1; pl <= 2; ++pl) {
                        for (int y = 0; y < 3; ++y) {
                            for (int x = 0; x < w; ++x) {
                                const int cv =
                                    f == fourcc::YU8p ? c.at(pl, x, y) : c.at<uint16_t>(pl, x, y);
                                const int dv =
                                    f == fourcc::YU8p ? d.at(pl, x, y) : d.at<uint16_t>(pl, x, y);
                                // The tolerance of 2 codes for 8 bits and 1 for 16 bits absorbs
                                // the flooring difference described above.
                                ASSERT_LE(std::abs(cv - dv), f == fourcc::YU8p ? 2 : 1)
                                    << w << " " << x;
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(YuvPlanar, Sse41SaturationSwapsExactly) {
    // Saturation 1 with hue 0.5 gives a direct factor near 0 and a cross factor of 1. The vector
    // kernel must therefore swap the U and V planes exactly, including the 5 samples past 16 at
    // width 21.
    test_image im(fourcc::YU8p, 21, 2);
    im.fill_random_samples(9);
    const test_image before = im;
    yp::get_apply_uv_params_sse4_1(im.type())(im.desc(), 1.0f, 0.5f);
    EXPECT_EQ(im.bytes(1), before.bytes(2));
    EXPECT_EQ(im.bytes(2), before.bytes(1));
}

TEST(YuvPlanar, CopyUvPlanes) {
    // Source and destination have different paddings (4 and 6), so their pitches differ and the
    // copy cannot be one block. A line of ten 16-bit samples is 20 bytes, and the luma plane must
    // stay as it was.
    test_image src(fourcc::YUGp, 10, 3, 4);
    src.fill_random_samples(3);
    test_image dst(fourcc::YUGp, 10, 3, 6);
    dst.fill_random_samples(4);
    const test_image before = dst;
    img::yuv::copy_yuv_uv_planes(dst.desc(), src.desc());
    EXPECT_EQ(dst.bytes(0), before.bytes(0));
    for (int p = 1; p <= 2; ++p) {
        for (int y = 0; y < 3; ++y) {
            EXPECT_EQ(0, std::memcmp(dst.ptr(p, 0, y), src.ptr(p, 0, y), 20));
            // the padding after each line is untouched
            EXPECT_EQ(0, std::memcmp(dst.ptr(p, 20, y), before.ptr(p, 20, y), 6));
        }
    }
}

} // namespace
