// AVX2 planar YUV to RGB: bit for bit against scalar models of its arithmetic (float with fused
// multiply-adds for 16-bit samples, rounding high multiplies for 8-bit samples), the listed
// pixels, line order, the overlapping last block, aligned and unaligned destinations, the bounds
// against the SSE4.1 kernels and the getters' rules.

#include "tests/img_filter/dll/kernel_library.h"

#include "img/img_helper.h"
#include "img_filter/yuv_convert/transform_yuv.h"
#include "test_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using test_image = test_images::owned_image;
using img::fourcc;
using namespace kernel_library_test;
namespace yuv = img_filter::transform::yuv;

// Returns the AVX2 library's kernel for the pair, or null when it refuses it;
// GetterAcceptanceTable pins which pairs are taken, and the other tests pass only accepted pairs.
yuv::yuv_transform_func yuv_avx2_getter(const img::img_type& dst, const img::img_type& src) {
    return avx2_library().list.get_image_transform_func(dst, src);
}

// The returned kernel is called without a null check, so the destination and source types must
// form a pair the getter accepts.
void run_avx2(const img::img_descriptor& dst, const test_image& src) {
    yuv_avx2_getter(dst.get_type(), src.type())(dst, src.desc());
}

// Rounds in double with the current rounding mode (to nearest, ties to even by default), then
// clamps to the 16-bit range: 65535.6 gives 65535 and -3.2 gives 0.
int to_u16(float v) {
    return int(std::clamp(std::nearbyint(double(v)), 0.0, 65535.0));
}

// B, G, R of one "YUGp" pixel.
std::array<int, 3> model16(int Y, int U, int V) {
    // Chroma is centred on 32768, so U = V = 32768 gives u = v = 0 and B = G = R = Y, as the first
    // 16-bit listed case expects.
    const float y = float(Y);
    const float u = float(U) - 32768.0f;
    const float v = float(V) - 32768.0f;
    const float r = std::fma(v, 1.403f, y);
    // The product u * -0.344 is rounded on its own, the fused multiply-add adds the V term, and Y
    // is added last; the model matches bit for bit only in this order, and regrouping the terms
    // can move results by a unit.
    const float g = std::fma(v, -0.714f, u * -0.344f) + y;
    const float b = std::fma(u, 1.77f, y);
    return {to_u16(b), to_u16(g), to_u16(r)};
}

// Multiplies by k / 32768, rounding half up for non-negative products: high(256, 28384) = (7266304
// + 16384) >> 15 = 222. Passing 2 * u as in model8 doubles the effective factor while k stays
// below 32768.
int high(int a, int k) {
    return (a * k + 16384) >> 15;
}

// B, G, R of one "YU8p" pixel.
std::array<int, 3> model8(int y, int u, int v) {
    // Each channel is Y plus an offset and rounded high multiplies, clamped to 0..255. For Y 100
    // and U = V = 128: B = 100 + 222 - 221 = 101, G = 100 + 131 - 89 - 42 = 100, R = 100 + 175 -
    // 175 = 100.
    const auto sat = [](int x) { return std::clamp(x, 0, 255); };
    return {sat(y + high(2 * u, 28384) - 221), sat(y + 131 - high(v, 22872) - high(u, 10752)),
            sat(y + high(2 * v, 22457) - 175)};
}

TEST(YuvConvertAvx2, ListedPixels) {
    SKIP_WITHOUT_AVX2();
    // The model is checked against that trace first, so the kernel expectations below rest on
    // verified numbers.
    EXPECT_EQ(model8(100, 128, 128), (std::array<int, 3>{101, 100, 100}));
    for (const fourcc df : {fourcc::BGR4, fourcc::BGR3}) {
        // Width 32 is accepted for both 8-bit destinations (31 is refused for BGR3); plane 0 holds
        // Y, plane 1 U and plane 2 V.
        test_image src(fourcc::YU8p, 32, 1), dst(df, 32, 1);
        for (int x = 0; x < 32; ++x) {
            src.at(0, x, 0) = 100;
            src.at(1, x, 0) = 128;
            src.at(2, x, 0) = 128;
        }
        run_avx2(dst.desc(), src);
        // BGR4 pixels take 4 bytes and BGR3 pixels 3, in B, G, R order; the fourth BGR4 byte must
        // be 255.
        const int bpp = df == fourcc::BGR4 ? 4 : 3;
        for (int x = 0; x < 32; ++x) {
            EXPECT_EQ(dst.at(0, bpp * x, 0), 101);
            EXPECT_EQ(dst.at(0, bpp * x + 1, 0), 100);
            EXPECT_EQ(dst.at(0, bpp * x + 2, 0), 100);
            if (bpp == 4) {
                EXPECT_EQ(dst.at(0, bpp * x + 3, 0), 255);
            }
        }
    }
    // Expected B, G, R per case, with -1 marking a channel this test leaves unchecked.
    struct case16 {
        int y, u, v, b, g, r;
    } cases[] = {
        {30000, 32768, 32768, 30000, 30000, 30000},
        {65535, 32768, 65535, 65535, -1, 65535}, // R saturates
        {0, 0, 32768, 0, -1, -1},                // B saturates at 0
    };
    for (const auto& c : cases) {
        test_image src(fourcc::YUGp, 8, 1), dst(fourcc::RGB6, 8, 1);
        for (int x = 0; x < 8; ++x) {
            src.at<uint16_t>(0, x, 0) = uint16_t(c.y);
            src.at<uint16_t>(1, x, 0) = uint16_t(c.u);
            src.at<uint16_t>(2, x, 0) = uint16_t(c.v);
        }
        auto d = dst.desc();
        d.flags = img::desc_flags::orientation_handled;
        run_avx2(d, src);
        // RGB6 pixels are four 16-bit samples, read in the B, G, R order model16 returns, then
        // alpha.
        const int got[4] = {dst.at<uint16_t>(0, 0, 0), dst.at<uint16_t>(0, 1, 0),
                            dst.at<uint16_t>(0, 2, 0), dst.at<uint16_t>(0, 3, 0)};
        EXPECT_EQ(got[3], 65535);
        for (int k = 0; k < 3; ++k) {
            const int want = k == 0 ? c.b : k == 1 ? c.g : c.r;
            if (want >= 0) {
                EXPECT_EQ(got[k], want) << "Y " << c.y << " channel " << k;
            }
        }
    }
}

// Every pixel of random images, for widths whose last block overlaps the one before, with the
// destination upright and flipped (16-bit), and with aligned and unaligned lines.
TEST(YuvConvertAvx2, MatchesItsModelsBitForBit) {
    SKIP_WITHOUT_AVX2();
    // Widths start at 8, the smallest the 16-bit getter accepts (7 is refused), and include 9, 15
    // and 23, which are not multiples of 8.
    for (const int w : {8, 9, 15, 16, 23, 40}) {
        test_image src(fourcc::YUGp, w, 3);
        src.fill_random_samples(uint32_t(w));
        for (const bool upright : {true, false}) {
            // Pad 0 and pad 6 give two different line layouts, and every pixel must be the same in
            // both.
            for (const int pad : {0, 6}) {
                test_image dst(fourcc::RGB6, w, 3, pad);
                auto d = dst.desc();
                d.flags = upright ? img::desc_flags::orientation_handled : 0u;
                run_avx2(d, src);
                for (int y = 0; y < 3; ++y) {
                    const int dy = upright ? y : 2 - y;
                    for (int x = 0; x < w; ++x) {
                        const auto m = model16(src.at<uint16_t>(0, x, y), src.at<uint16_t>(1, x, y),
                                               src.at<uint16_t>(2, x, y));
                        for (int k = 0; k < 3; ++k) {
                            ASSERT_EQ(dst.at<uint16_t>(0, 4 * x + k, dy), m[k])
                                << w << " " << x << "," << y << " " << k;
                        }
                        ASSERT_EQ(dst.at<uint16_t>(0, 4 * x + 3, dy), 65535);
                    }
                }
            }
        }
    }
    // The 8-bit widths start at 32 and include 33, 47 and 70, which are not multiples of 32; the
    // descriptor keeps test_image's flags, and lines are compared in source order.
    for (const fourcc df : {fourcc::BGR4, fourcc::BGR3}) {
        const int bpp = df == fourcc::BGR4 ? 4 : 3;
        for (const int w : {32, 33, 47, 64, 70, 200}) {
            test_image src(fourcc::YU8p, w, 3);
            src.fill_random_samples(uint32_t(w));
            for (const int pad : {0, 7}) {
                test_image dst(df, w, 3, pad);
                run_avx2(dst.desc(), src);
                for (int y = 0; y < 3; ++y) {
                    for (int x = 0; x < w; ++x) {
                        const auto m = model8(src.at(0, x, y), src.at(1, x, y), src.at(2, x, y));
                        for (int k = 0; k < 3; ++k) {
                            ASSERT_EQ(dst.at(0, bpp * x + k, y), m[k])
                                << img::fcc_to_string(df) << " " << w << " " << x;
                        }
                        if (bpp == 4) {
                            ASSERT_EQ(dst.at(0, bpp * x + 3, y), 255);
                        }
                    }
                }
            }
        }
    }
}

// Lines on 32-byte boundaries take the streaming stores; they give the same pixels.
TEST(YuvConvertAvx2, AlignedDestinationGivesTheSamePixels) {
    SKIP_WITHOUT_AVX2();
    const int w = 96, h = 4;
    test_image src(fourcc::YU8p, w, h);
    src.fill_random_samples(3);
    std::vector<uint8_t> mem(std::size_t(w) * 4 * h + 64);
    // Moves to the next 32-byte boundary; the outer % 32 leaves an already aligned buffer at
    // offset 0, and the 64 spare bytes cover the shift. The pitch w * 4 = 384 is a multiple of 32,
    // so every line starts aligned.
    uint8_t* aligned = mem.data() + (32 - reinterpret_cast<uintptr_t>(mem.data()) % 32) % 32;
    img::img_descriptor d{};
    d.type = fourcc::BGR4;
    d.dim = {w, h};
    d.planes[0] = {aligned, w * 4};
    run_avx2(d, src);
    // The reference runs through the same getter into a padded test_image, and each aligned line
    // must match it byte for byte.
    test_image ref(fourcc::BGR4, w, h, 4);
    run_avx2(ref.desc(), src);
    for (int y = 0; y < h; ++y) {
        EXPECT_EQ(0, std::memcmp(aligned + y * w * 4, ref.ptr(0, 0, y), std::size_t(w) * 4)) << y;
    }
}

// A few units from the SSE4.1 kernels, whose integer matrices differ slightly.
TEST(YuvConvertAvx2, StaysCloseToTheSse41Kernels) {
    SKIP_WITHOUT_AVX2();
    const int w = 64;
    test_image s8(fourcc::YU8p, w, 2), s16(fourcc::YUGp, w, 2);
    s8.fill_random_samples(1);
    s16.fill_random_samples(2);
    test_image a8(fourcc::BGR4, w, 2), b8(fourcc::BGR4, w, 2), a16(fourcc::RGB6, w, 2),
        b16(fourcc::RGB6, w, 2);
    run_avx2(a8.desc(), s8);
    // The 8-bit comparison kernel comes from the SSSE3-named getter and the 16-bit one from the
    // SSE4.1 getter; AVX2 samples may differ from them by at most 3 in 8 bits and 3 * 256 = 768 in
    // 16 bits.
    yuv::get_transform_YUV8p_to_RGB_ssse3(b8.type(), s8.type())(b8.desc(), s8.desc());
    run_avx2(a16.desc(), s16);
    yuv::get_transform_yuv16p_to_dst_function_sse41(b16.type(), s16.type())(b16.desc(), s16.desc());
    for (int y = 0; y < 2; ++y) {
        // i runs over 4 * w samples per line, so the alpha samples are compared as well.
        for (int i = 0; i < 4 * w; ++i) {
            ASSERT_LE(std::abs(int(a8.at(0, i, y)) - int(b8.at(0, i, y))), 3) << i;
            ASSERT_LE(std::abs(int(a16.at<uint16_t>(0, i, y)) - int(b16.at<uint16_t>(0, i, y))),
                      3 * 256)
                << i;
        }
    }
}

TEST(YuvConvertAvx2, GetterAcceptanceTable) {
    SKIP_WITHOUT_AVX2();
    // w is the source width, dw and dh the destination size, and the source height is always 4.
    // RGB6 is served only from YUGp at width 8 or more; BGR4 and BGR3 are served only from YU8p
    // (33 taken, 31 refused); a destination of another size is refused.
    struct getter_case {
        fourcc dst, src;
        int w, dw, dh;
        bool served;
    } cases[] = {
        {fourcc::RGB6, fourcc::YUGp, 8, 8, 4, true},
        {fourcc::RGB6, fourcc::YUGp, 7, 7, 4, false},
        {fourcc::BGR4, fourcc::YUGp, 64, 64, 4, false},
        {fourcc::BGR3, fourcc::YUGp, 64, 64, 4, false},
        {fourcc::RGB6, fourcc::YUfp, 64, 64, 4, false},
        {fourcc::BGR4, fourcc::YU8p, 32, 32, 4, true},
        {fourcc::BGR3, fourcc::YU8p, 33, 33, 4, true},
        {fourcc::BGR3, fourcc::YU8p, 31, 31, 4, false},
        {fourcc::BGR4, fourcc::YU8p, 64, 66, 4, false},
        {fourcc::BGR4, fourcc::YU8p, 64, 64, 5, false},
        {fourcc::RGB6, fourcc::YU8p, 64, 64, 4, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(yuv_avx2_getter(img::make_img_type(c.dst, {c.dw, c.dh}),
                                  img::make_img_type(c.src, {c.w, 4})) != nullptr,
                  c.served)
            << img::fcc_to_string(c.src) << " to " << img::fcc_to_string(c.dst) << " " << c.w;
    }
}

} // namespace
