// Piecewise-linear companded data: listed codes, the shared table, the three layouts, float and
// 8-bit kernels with white balance, and float-to-8-bit rounding.

#include "img_filter/pwl/transform_pwl.h"

#include "test_image.h"

#include "img/img_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

using img::fourcc;
using namespace img_filter::transform::pwl;
using namespace transform_pwl_internal;
using image = test_images::owned_image;

// This is 2^-24, which maps the 24-bit decoded integers into [0, 1).
constexpr float unit = 1.0f / 16777216.0f;

// The rows mark the segment ends. Codes 0 to 240 give 0. From 241 to 623 the slope is 1 (382
// codes, 382 values), and from 624 to 1028 it is 3, since (1596 − 384)/404 = 3. Code 1029 starts a
// steeper segment at 1600. Codes 4094 and 4095 saturate at 0xFFFFFF, whose float 0.99999994 is
// 0xFFFFFF × unit, the largest float below 1.
TEST(Pwl, ListedCodes) {
    struct row {
        int code;
        int32_t value;
    };
    const row rows[] = {{0, 0},           {240, 0},        {241, 1},     {623, 383},
                        {624, 384},       {1028, 1596},    {1029, 1600}, {4093, 16767534},
                        {4094, 0xFFFFFF}, {4095, 0xFFFFFF}};
    const float* lut = get_lut_for_transform_pwl_to_float();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(transform_pwl_to_int_single_value(r.code), r.value);
        const float f = r.code >= 4094 ? 0.99999994f : static_cast<float>(r.value) * unit;
        EXPECT_EQ(transform_pwl_to_float_single_value(r.code), f);
        EXPECT_EQ(lut[r.code], f);
    }
    // Every one of the 4096 table entries must equal the single-value decode and stay below 1.
    for (int c = 0; c < 4096; ++c) {
        ASSERT_EQ(lut[c], transform_pwl_to_float_single_value(c));
        ASSERT_LT(lut[c], 1.0f);
    }
}

TEST(Pwl, TableIsBuiltOnceAcrossThreads) {
    std::vector<const float*> seen(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // Eight threads fetch the table at once. All of them must get one pointer, with the
        // contents of entry 4093 intact.
        threads.emplace_back([&seen, i] { seen[i] = get_lut_for_transform_pwl_to_float(); });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (auto* p : seen) {
        EXPECT_EQ(p, seen[0]);
    }
    EXPECT_EQ(seen[0][4093], 16767534 * unit);
}

TEST(Pwl, ReadersOfTheThreeLayoutsAndMasking) {
    // PWL3 keeps a code in the upper 12 bits of a little-endian word, so 0xFFF0 >> 4 = 4095. PWL2
    // keeps it in the lower 12 bits, so 0x0FFF gives 4095.
    const uint8_t pwl3[] = {0xF0, 0xFF};
    const uint8_t pwl2[] = {0xFF, 0x0F};
    const uint8_t pwl2_high_bits[] = {0xFF,
                                      0xFF};   // upper four bits set: masked, never past the table
    // In the MIPI layout, three bytes carry two codes. The first two bytes are their upper 8 bits,
    // and the third byte holds the low nibbles, code 0's in its lower half: 0xAB0|0xC and
    // 0xEF0|0xD.
    const uint8_t pwl1[] = {0xAB, 0xEF, 0xDC}; // codes 0xABC, 0xEFD
    const float top = transform_pwl_to_float_single_value(4095);
    EXPECT_EQ(calc_pwl16H12_pixel_to_float(pwl3, 0), top);
    EXPECT_EQ(calc_pwl12_pixel_to_float(pwl2, 0), top);
    EXPECT_EQ(calc_pwl12_pixel_to_float(pwl2_high_bits, 0), top);
    EXPECT_EQ(calc_pwl12_mipi_pixel_to_float(pwl1, 0), transform_pwl_to_float_single_value(0xABC));
    EXPECT_EQ(calc_pwl12_mipi_pixel_to_float(pwl1, 1), transform_pwl_to_float_single_value(0xEFD));
}

TEST(Pwl, BayerPatternParameters) {
    // The gains come out in the order of the pattern's cells. BG gives b, gb, gr, r = {3,4,2,1}. A
    // pattern value outside the four yields all zeros.
    const img::whitebalance_params wb{true, 1.f, 2.f, 3.f, 4.f}; // r, gr, b, gb
    using img::by_transform::by_pattern;
    const auto g = [&](by_pattern p) {
        const img_filter::bayer_pattern_parameters b(p, wb);
        return std::vector<float>(b.gains, b.gains + 4);
    };
    EXPECT_EQ(g(by_pattern::BG), (std::vector<float>{3, 4, 2, 1}));
    EXPECT_EQ(g(by_pattern::GB), (std::vector<float>{4, 3, 1, 2}));
    EXPECT_EQ(g(by_pattern::GR), (std::vector<float>{2, 1, 3, 4}));
    EXPECT_EQ(g(by_pattern::RG), (std::vector<float>{1, 2, 4, 3}));
    EXPECT_EQ(g(static_cast<by_pattern>(7)), (std::vector<float>{0, 0, 0, 0}));
}

// Random bytes cover random codes, and they set the PWL2 upper nibbles that the kernels must mask
// off.
image random_pwl(fourcc f, int cx, int cy, uint32_t seed) {
    image img(f, cx, cy);
    img.fill_random_bytes(seed);
    return img;
}

// The reference decodes each layout by hand from the raw line. The widths 1, 3 and 7 leave an odd
// last PWL1 pixel.
TEST(Pwl, FloatKernelsDecodeEveryLayout) {
    const float* lut = get_lut_for_transform_pwl_to_float();
    for (fourcc f : {fourcc::PWL1, fourcc::PWL2, fourcc::PWL3}) {
        for (int width : {1, 2, 3, 7, 8}) {
            SCOPED_TRACE(img::fcc_to_string(f) + " " + std::to_string(width));
            const image src = random_pwl(f, width, 3, width);
            image dst(fourcc::RGf0, width, 3);
            auto fn = get_transform_pwl_to_fccfloat_c(dst.type(), src.type());
            ASSERT_NE(fn, nullptr);
            fn(dst.desc(), src.desc());
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < width; ++x) {
                    unsigned code;
                    const uint8_t* l = src.line(y);
                    if (f == fourcc::PWL1) {
                        const uint8_t* p = l + (x / 2) * 3;
                        // For an odd width the last pixel has only the first byte of its
                        // three-byte group. The reference therefore takes its low nibble as 0
                        // instead of reading p[2].
                        const bool half = (width & 1) && x == width - 1;
                        code = (x & 1) ? (p[1] << 4 | p[2] >> 4)
                                       : (p[0] << 4 | (half ? 0 : (p[2] & 15)));
                    } else {
                        const unsigned w = l[2 * x] | (l[2 * x + 1] << 8);
                        code = f == fourcc::PWL2 ? (w & 0xFFF) : (w >> 4);
                    }
                    ASSERT_EQ(dst.get<float>(x, y), lut[code]) << x << "," << y;
                }
            }
        }
    }
}

// With the flag off, the white-balance kernel must equal the plain one. With it on, each sample is
// scaled by the gain of its cell and capped at 1. From params r = 2, gr = 3, b = 0.5 and gb = 1.5,
// even rows get 2 and 3, and odd rows get 1.5 and 0.5.
TEST(Pwl, WhiteBalanceKernel) {
    for (fourcc f : {fourcc::PWL1, fourcc::PWL2, fourcc::PWL3}) {
        const image src = random_pwl(f, 6, 4, 9);
        image plain(fourcc::RGf0, 6, 4), off(fourcc::RGf0, 6, 4), on(fourcc::RGf0, 6, 4);
        get_transform_pwl_to_fccfloat_c(plain.type(), src.type())(plain.desc(), src.desc());
        img_filter::filter_params params;
        params.wb = {false, 2.f, 3.f, 0.5f, 1.5f};
        auto wb_fn = get_transform_pwl_to_fccfloat_wb_c(off.type(), src.type());
        ASSERT_NE(wb_fn, nullptr);
        wb_fn(off.desc(), src.desc(), params);
        EXPECT_TRUE(off == plain);
        params.wb.apply = true;
        wb_fn(on.desc(), src.desc(), params);
        const float gains[2][2] = {{2.f, 3.f}, {1.5f, 0.5f}}; // R G / G B
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 6; ++x) {
                const float want = std::min(1.f, plain.get<float>(x, y) * gains[y & 1][x & 1]);
                EXPECT_EQ(on.get<float>(x, y), want);
            }
        }
    }
}

TEST(Pwl, EightBitMaps) {
    img_filter::pwl12_to_fcc8_wb_map_data maps;
    // The flag is off, so the gains of 2 are ignored. At 0 dB, code 4095 maps to 255 and code 0 to
    // 0 in every map.
    update_pwl12_to_fcc8_wb_map_data(maps, {0.f}, {false, 2.f, 2.f, 2.f, 2.f});
    for (int ch = 0; ch < 4; ++ch) {
        EXPECT_EQ(maps.maps[ch][4095], 255);
        EXPECT_EQ(maps.maps[ch][0], 0);
    }
    // gains apply only with the flag, are clamped to 4, and a repeat request changes nothing
    update_pwl12_to_fcc8_wb_map_data(maps, {6.f}, {true, 0.5f, 1.f, 9.f, 1.f});
    EXPECT_TRUE(maps.wb_applied);
    EXPECT_EQ(maps.b, 4.f);
    // A gain of 6 dB is 10^(6 × 0.05) = 10^0.3, which is about 1.995. Map 0 uses r = 0.5, and map
    // 2 uses b, which is clamped from 9 to 4 and then capped at 255.
    const float g = std::pow(10.f, 6.f * 0.05f);
    const int code = 2000;
    const float v = transform_pwl_to_float_single_value(code);
    EXPECT_EQ(maps.maps[0][code], static_cast<int>(255.f * 0.5f * g * v + 0.5f));
    EXPECT_EQ(maps.maps[2][code], std::min(255, static_cast<int>(255.f * 4.f * g * v + 0.5f)));
    // A byte is poked so that a rebuild would overwrite it. The same request leaves it. The next
    // request has b = 4, which equals the clamped 9, so only gb = 1.01 differs, and that is enough
    // to rebuild.
    maps.maps[0][code] = 7;
    update_pwl12_to_fcc8_wb_map_data(maps, {6.f}, {true, 0.5f, 1.f, 9.f, 1.f});
    EXPECT_EQ(maps.maps[0][code], 7);
    update_pwl12_to_fcc8_wb_map_data(maps, {6.f}, {true, 0.5f, 1.f, 4.f, 1.01f});
    EXPECT_NE(maps.maps[0][code], 7);
}

TEST(Pwl, EightBitKernelPlacesTheMapsByCell) {
    img_filter::pwl12_to_fcc8_wb_map_data data;
    for (int ch = 0; ch < 4; ++ch) {
        for (int c = 0; c < 4096; ++c) {
            // Each map value encodes its map index times 50 plus the low 4 bits of the code. Every
            // output byte therefore reveals which map the kernel used.
            data.maps[ch][c] = static_cast<uint8_t>(ch * 50 + (c & 15));
        }
    }
    data.gain_db = 0.f;
    img_filter::filter_params params;
    params.pwl_maps = &data;
    image src(fourcc::PWL2, 5, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            // The upper nibble 0xF is masked off in PWL2, so the code is x + 4y.
            src.set<uint16_t>(x, y, static_cast<uint16_t>(0xF000 | (x + 4 * y)));
        }
    }
    image dst(fourcc::RGGB, 5, 3);
    auto fn = get_transform_pwl12_to_fcc8_c(dst.type(), src.type());
    ASSERT_NE(fn, nullptr);
    fn(dst.desc(), src.desc(), params);
    // Maps are ordered r, gr, b, gb. The RGGB cell rows are R, gr and gb, B, so the odd row uses
    // maps 3 and 2.
    const int map_of[2][2] = {{0, 1}, {3, 2}}; // R, gr / gb, B
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(dst.get<uint8_t>(x, y), map_of[y & 1][x & 1] * 50 + ((x + 4 * y) & 15));
        }
    }
    params.pwl_maps = nullptr; // no maps: nothing is written
    image untouched(fourcc::RGGB, 5, 3);
    fn(untouched.desc(), src.desc(), params);
    EXPECT_EQ(untouched.get<uint8_t>(0, 0), 0);
}

TEST(Pwl, Getters) {
    // The trailing 0 is the third img_type field. Widths differ between arguments where a getter
    // is expected to refuse a size mismatch.
    const auto t = [](fourcc f, int cx) { return img::img_type{f, {cx, 2}, 0}; };
    EXPECT_EQ(get_transform_pwl_to_fccfloat_c(t(fourcc::RGf0, 4), t(fourcc::PWL2, 5)), nullptr);
    EXPECT_EQ(get_transform_pwl_to_fccfloat_c(t(fourcc::BGf0, 4), t(fourcc::PWL2, 4)), nullptr);
    EXPECT_EQ(get_transform_pwl12_to_fcc8_c(t(fourcc::BA81, 4), t(fourcc::PWL2, 4)), nullptr);
    EXPECT_NE(get_transform_pwl12_to_fcc8_c(t(fourcc::RGGB, 4), t(fourcc::PWL3, 4)), nullptr);
    // The SSE4.1 float-to-8-bit getter needs width 16, so it refuses 15. BAf0 pairs with GRBG but
    // not with RGGB, so the Bayer pattern must match.
    EXPECT_EQ(get_transform_fccfloat_to_fcc8_sse41_v0(t(fourcc::RGGB, 15), t(fourcc::RGf0, 15)),
              nullptr);
    EXPECT_NE(get_transform_fccfloat_to_fcc8_sse41_v0(t(fourcc::RGGB, 16), t(fourcc::RGf0, 16)),
              nullptr);
    EXPECT_NE(get_transform_fccfloat_to_fcc8_c(t(fourcc::Y800, 3), t(fourcc::MONf, 3)), nullptr);
    EXPECT_NE(get_transform_fccfloat_to_fcc8_c(t(fourcc::GRBG, 3), t(fourcc::BAf0, 3)), nullptr);
    EXPECT_EQ(get_transform_fccfloat_to_fcc8_c(t(fourcc::RGGB, 3), t(fourcc::BAf0, 3)), nullptr);
    EXPECT_EQ(get_transform_fccfloat_to_fcc8_c(t(fourcc::RAW1, 3), t(fourcc::RAWf, 4)), nullptr);
}

// A float whose product with 255 is exactly 126.5.
float exact_half_sample() {
    // This starts near 126.5/255 and steps one float at a time, at most 8 times, until multiplying
    // by 255 gives exactly 126.5.
    float v = 126.5f / 255.f;
    for (int i = 0; i < 8 && v * 255.f != 126.5f; ++i) {
        v = std::nextafter(v, v * 255.f < 126.5f ? 1.f : 0.f);
    }
    return v;
}

TEST(Pwl, FloatToEightBitRounding) {
    ASSERT_EQ(exact_half_sample() * 255.f, 126.5f);
    struct row {
        float v;
        float gain_db;
        int c;
        int sse;
    };
    // The portable kernel rounds the exact half 126.5 to 127, and SSE4.1 gives 126. Values below 0
    // clamp to 0, and values above 1 clamp to 255. With 6 dB, 0.6 × 1.995 × 255 ≈ 305, which
    // clamps to 255.
    const row rows[] = {{1.0f, 0.f, 255, 255}, {0.5f, 0.f, 128, 128},
                        {-0.1f, 0.f, 0, 0},    {exact_half_sample(), 0.f, 127, 126},
                        {2.0f, 0.f, 255, 255}, {0.6f, 6.f, 255, 255}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.v);
        image src(fourcc::RGf0, 16, 1), a(fourcc::RGGB, 16, 1), b(fourcc::RGGB, 16, 1);
        for (int x = 0; x < 16; ++x) {
            src.set<float>(x, 0, r.v);
        }
        const img::pwl_transform_params p{r.gain_db};
        get_transform_fccfloat_to_fcc8_c(a.type(), src.type())(a.desc(), src.desc(), p);
        get_transform_fccfloat_to_fcc8_sse41_v0(b.type(), src.type())(b.desc(), src.desc(), p);
        EXPECT_EQ(a.get<uint8_t>(0, 0), r.c);
        EXPECT_EQ(b.get<uint8_t>(0, 0), r.sse);
    }
}

// Each width from 16 to 70 runs, so every tail length after the vector runs is covered. The
// samples spread beyond [0, 1], and a NaN at (0,0) must become 0 in both kernels. Other samples
// may differ by 1, as the two kernels treat exact halves differently.
TEST(Pwl, FloatToEightBitVectorMatchesPortableForWidths16To70) {
    for (int width = 16; width <= 70; ++width) {
        image src(fourcc::MONf, width, 2);
        std::mt19937 rng(width);
        std::uniform_real_distribution<float> dist(-0.2f, 1.2f);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < width; ++x) {
                src.set<float>(x, y, dist(rng));
            }
        }
        src.set<float>(0, 0, std::nanf(""));
        image a(fourcc::Y800, width, 2), b(fourcc::Y800, width, 2);
        const img::pwl_transform_params p{1.5f};
        get_transform_fccfloat_to_fcc8_c(a.type(), src.type())(a.desc(), src.desc(), p);
        get_transform_fccfloat_to_fcc8_sse41_v0(b.type(), src.type())(b.desc(), src.desc(), p);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < width; ++x) {
                ASSERT_LE(std::abs(a.get<uint8_t>(x, y) - b.get<uint8_t>(x, y)), 1);
            }
        }
        EXPECT_EQ(b.get<uint8_t>(0, 0), 0); // not a number
        EXPECT_EQ(a.get<uint8_t>(0, 0), 0);
    }
}

} // namespace
