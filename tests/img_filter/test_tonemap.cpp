// Tone mapping: the factors and their smoothing, the power table, the 8-bit tables, the
// neighbour rule on Bayer and float frames, and the SSE4.1 kernels.

#include "img_filter/tonemap/tonemapping.h"

#include "test_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using test_image = test_images::owned_image;
using img::fourcc;
namespace tmap = img_filter::tonemapping;
namespace tmd = img_filter::tonemapping::detail;

namespace {

std::unique_ptr<tmd::alg_context> make_context() {
    // Each test gets its own freshly constructed context, so the smoothing history never leaks
    // between tests.
    return std::make_unique<tmd::alg_context>();
}

std::unique_ptr<tmd::pow_lookup_table> make_table() {
    return std::make_unique<tmd::pow_lookup_table>();
}

// A smooth 16-bit Bayer test frame (gradient plus a little pattern).
test_image bayer16(fourcc f, int w, int h, uint32_t seed = 1) {
    test_image im(f, w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // A gradient modulo 60000 plus noise below 5000 keeps every sample under 65000. For
            // example, (1,1) gives 1460 plus the noise.
            im.at<uint16_t>(0, x, y) =
                static_cast<uint16_t>((x * 997 + y * 463) % 60000 + rng() % 5000);
        }
    }
    return im;
}

struct tonemap_scratch {
    explicit tonemap_scratch(const img::img_type& t)
        : size(tmap::get_scratch_space_size(t)), mem(size + 1) {}
    uint64_t size;
    std::vector<uint8_t> mem;
    void* ptr() { return size == 0 ? nullptr : mem.data(); }
};

tmap::tonemapping_factors factors(float power = 0.3f, float scale = 1.0f, float offset = 0.0f) {
    // Only power, scale and offset vary between tests; the other three factors stay fixed.
    return {1.0f, 0.3f, 0.4f, power, scale, offset};
}

TEST(TonemapFactors, PowerSeriesStartsAtFirstValue) {
    auto ctx = make_context();
    test_image im = bayer16(fourcc::BG16, 64, 48);
    // After the reset, the first call seeds the power average with the measured 0.3, and every
    // later call keeps it there. Thirty-one calls leave power_count at 21, so the count stops at
    // the history length.
    tmap::mark_reset_context(*ctx);
    const tmap::tonemapping_factors f = tmap::calc_tonemapping_factors(im.desc(), *ctx, 1.0f, 0.5f);
    EXPECT_EQ(ctx->power_avg, 0.3f);
    EXPECT_EQ(f.contrast_power, 0.3f);
    for (int i = 0; i < 30; ++i) {
        tmap::calc_tonemapping_factors(im.desc(), *ctx, 1.0f, 0.5f);
        ASSERT_EQ(ctx->power_avg, 0.3f);
    }
    EXPECT_EQ(ctx->power_count, 21);
    EXPECT_GT(f.scale, 0.0f);
}

TEST(TonemapFactors, MinimumSeriesSmoothing) {
    auto ctx = make_context();
    test_image a = bayer16(fourcc::RG16, 64, 48, 1);
    test_image b(fourcc::RG16, 64, 48);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            b.at<uint16_t>(0, x, y) = static_cast<uint16_t>(20000 + 300 * ((x + y) % 50));
        }
    }
    // The first call seeds the min/max averages. The second call, with smoothing 0.2, moves each
    // average a fifth of the way toward the new frame's value. For example, a min average of 0.1
    // and a new min of 0.6 give 0.1 + 0.2*0.5 = 0.2.
    tmap::calc_tonemapping_factors(a.desc(), *ctx, 0.0f, 0.2f);
    const float min_a = ctx->min_avg;
    const float max_a = ctx->max_avg;
    tmap::calc_tonemapping_factors(b.desc(), *ctx, 0.0f, 0.2f);
    const tmd::min_max mb = tmd::calc_min_and_max_for_formula(b.desc(), ctx->pow_table);
    EXPECT_FLOAT_EQ(ctx->min_avg, min_a + 0.2f * (mb.min - min_a));
    EXPECT_FLOAT_EQ(ctx->max_avg, max_a + 0.2f * (mb.max - max_a));
    EXPECT_EQ(ctx->min_count, 2);
}

TEST(TonemapFactors, FullSeriesIgnoresOneOutlier) {
    auto ctx = make_context();
    test_image im = bayer16(fourcc::BG16, 64, 48);
    tmap::calc_tonemapping_factors(im.desc(), *ctx, 0.0f, 0.3f);
    // Filling all 21 history slots with 0.1 and 0.9 marks the series as full, so the next frame is
    // judged against a median rather than a running average.
    for (int i = 0; i < 21; ++i) {
        ctx->min_list[i] = 0.1f;
        ctx->max_list[i] = 0.9f;
    }
    ctx->min_count = ctx->max_count = 21;
    ctx->min_avg = 0.1f;
    ctx->max_avg = 0.9f;
    test_image dark(fourcc::BG16, 64, 48); // an extreme frame: everything 0
    // With all samples 0 except one at full scale, the frame's min and max sit far from the
    // history.
    dark.at<uint16_t>(0, 8, 8) = 65535;
    const tmap::tonemapping_factors f =
        tmap::calc_tonemapping_factors(dark.desc(), *ctx, 0.0f, 0.3f);
    // A single outlier cannot move the median of 21 values, so the averages stay put. Scale is
    // 1/(0.9-0.1) and offset is -0.1/0.8, which map 0.1 to 0 and 0.9 to 1.
    EXPECT_EQ(ctx->min_avg, 0.1f);
    EXPECT_EQ(ctx->max_avg, 0.9f);
    EXPECT_FLOAT_EQ(f.scale, 1.0f / 0.8f);
    EXPECT_FLOAT_EQ(f.offset, -0.1f / 0.8f);
}

TEST(TonemapFactors, MedianOfTwentyOne) {
    float list[21];
    for (float& v : list) {
        v = 0.25f;
    }
    // In a full list, the new value goes into the last slot; twenty entries of 0.25 keep the
    // median at 0.25.
    EXPECT_EQ(tmd::add_to_list_and_get_median<21>(-50.0f, list, 21), 0.25f);
    EXPECT_EQ(list[20], -50.0f);
    for (int i = 0; i < 21; ++i) {
        list[i] = static_cast<float>(i);
    }
    // The oldest entry, 0, drops out and the rest shift down, leaving 1..20 plus 100. The middle
    // one of 21 sorted values is 11.
    EXPECT_EQ(tmd::add_to_list_and_get_median<21>(100.0f, list, 21), 11.0f);
    EXPECT_EQ(list[0], 1.0f);
}

TEST(TonemapFactors, InputsClamped) {
    auto ctx = make_context();
    test_image im = bayer16(fourcc::GB16, 32, 24);
    // An intensity of 20 is clamped to 8 and a brightness of -0.5 to 0. The power table stores the
    // clamped intensity.
    tmap::tonemapping_factors f = tmap::calc_tonemapping_factors(im.desc(), *ctx, 20.0f, -0.5f);
    EXPECT_EQ(f.intensity, 8.0f);
    EXPECT_EQ(f.global_brightness, 0.0f);
    EXPECT_EQ(ctx->pow_table.intensity, 8.0f);
    // Global brightness 1: every entry of the table equal.
    tmap::calc_tonemapping_factors(im.desc(), *ctx, 0.0f, 1.0f);
    // Sampling every 1111th entry from 0 is enough to show the table is flat.
    for (int k = 0; k <= 65536; k += 1111) {
        ASSERT_EQ(ctx->pow_table.table[k], ctx->pow_table.table[1]);
    }
}

TEST(TonemapFactors, NoUsableFactors) {
    auto ctx = make_context();
    const auto is_zero = [](const tmap::tonemapping_factors& f) {
        return f.intensity == 0 && f.global_brightness == 0 && f.adaptation_level == 0 &&
               f.contrast_power == 0 && f.scale == 0 && f.offset == 0;
    };
    // All-zero frame.
    test_image black(fourcc::BA81, 32, 16);
    EXPECT_TRUE(is_zero(tmap::calc_tonemapping_factors(black.desc(), *ctx, 1.0f, 0.5f)));
    // Format that factors are never computed for.
    test_image bgr(fourcc::BGR4, 32, 16);
    bgr.fill_random_samples(1);
    EXPECT_TRUE(is_zero(tmap::calc_tonemapping_factors(bgr.desc(), *ctx, 1.0f, 0.5f)));
    // Every failure case must return all six factors as zero, not partial values.
    test_image flat(fourcc::Y800, 32, 3); // fewer than 4 lines: no grid
    flat.fill_random_samples(2);
    EXPECT_TRUE(is_zero(tmap::calc_tonemapping_factors(flat.desc(), *ctx, 1.0f, 0.5f)));
    // 12-bit Bayer: the range of V is always 0 (but the mean is measured).
    test_image deep(fourcc::BG12, 32, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            deep.at<uint16_t>(0, x, y) = 2048;
        }
    }
    // A flat frame yields zero factors, yet its mean still lands within 1e-4 of one half.
    EXPECT_TRUE(is_zero(tmap::calc_tonemapping_factors(deep.desc(), *ctx, 1.0f, 0.5f)));
    EXPECT_NEAR(tmd::calc_img_factors_for_tonemapping(deep.desc()).mean, 0.5f, 1e-4f);
}

TEST(TonemapFactors, ImageMeans) {
    struct row {
        fourcc f;
        int value;
        float mean;
    } rows[] = {{fourcc::Y800, 51, 0.2f},
                {fourcc::Y16, 13107, 0.2f},
                {fourcc::BA81, 255, 1.0f},
                {fourcc::RG16, 32768, 32768.0f / 65535.0f},
                {fourcc::Y10, 512, 32768.0f / 65535.0f}};
    for (const auto& r : rows) {
        test_image im(r.f, 21, 12);
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 21; ++x) {
                // 8-bit formats are written per byte, all others as 16-bit samples. The Y10 row
                // shows a 10-bit sample of 512 measured as 512<<6 = 32768 on the 16-bit scale.
                if (img::get_bits_per_pixel(r.f) == 8) {
                    im.at(0, x, y) = static_cast<uint8_t>(r.value);
                } else {
                    im.at<uint16_t>(0, x, y) = static_cast<uint16_t>(r.value);
                }
            }
        }
        const tmd::img_factors f = tmd::calc_img_factors_for_tonemapping(im.desc());
        // The reported contrast power is 0.3 for every format and sample value here.
        EXPECT_EQ(f.contrast_power, 0.3f);
        EXPECT_NEAR(f.mean, r.mean, 1e-5f) << img::to_uint(r.f);
    }
    test_image fl(fourcc::RGf0, 8, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            fl.at<float>(0, x, y) = 0.75f;
        }
    }
    // Float frames are measured directly: a flat 0.75 gives a mean of 0.75.
    EXPECT_FLOAT_EQ(tmd::calc_img_factors_for_tonemapping(fl.desc()).mean, 0.75f);
}

TEST(TonemapPowTable, PolynomialCloseToExact) {
    auto a = make_table();
    auto b = make_table();
    for (float power : {0.3f, 0.5f, 1.7f}) {
        // The SSE4.1 table must stay within a relative 2e-4 of the portable one over all 65537
        // entries. The 1e-30 floor keeps the tolerance nonzero for entries that are 0.
        tmd::generate_pow_table_sse41(*a, 1.5f, power, 0.4f, 0.3f);
        tmd::generate_pow_table_c(*b, 1.5f, power, 0.4f, 0.3f);
        for (int k = 0; k <= 65536; ++k) {
            ASSERT_NEAR(a->table[k], b->table[k], 2e-4f * b->table[k] + 1e-30f)
                << k << " " << power;
        }
        // Entry 0 repeats entry 1 in the SSE4.1 table.
        EXPECT_EQ(a->table[0], a->table[1]);
    }
}

TEST(TonemapPowTable, RebuiltOnlyWhenInputsChange) {
    auto t = make_table();
    tmap::tonemapping_factors f = factors();
    tmd::update_pow_table(*t, f);
    EXPECT_TRUE(t->table_built);
    EXPECT_EQ(t->contrast_power, 0.3f);
    // Computing the 16-bit colour precalculation marks it valid.
    tmd::get_pow_precalc_color16(*t, f);
    EXPECT_TRUE(t->precalc_valid[tmd::precalc_color16]);
    // An update with unchanged factors keeps the precalculation.
    tmd::update_pow_table(*t, f);
    EXPECT_TRUE(t->precalc_valid[tmd::precalc_color16]);
    f.adaptation_level = 0.41f;
    // Changing the adaptation level alone invalidates the precalculation and records the new
    // level.
    tmd::update_pow_table(*t, f);
    EXPECT_FALSE(t->precalc_valid[tmd::precalc_color16]);
    EXPECT_EQ(t->adaptation_level, 0.41f);
}

// Scale and offset shape the derived 8-bit tables: a change of either alone must not reuse
// the table built for the old values.
TEST(TonemapKernels, DerivedTablesFollowScaleAndOffset) {
    for (fourcc f : {fourcc::Y800, fourcc::Y16, fourcc::BA81}) {
        auto shared = make_table();
        test_image src(f, 16, 6);
        src.fill_random_samples(3);
        const tmap::tonemapping_factors f1 = factors(0.3f, 1.0f, 0.0f);
        const tmap::tonemapping_factors f2 = factors(0.3f, 1.6f, -0.2f);
        // One scratch block, sized for the source type, serves all three calls.
        tonemap_scratch s(src.type());
        test_image a = src;
        tmap::get_transform_function_c(a.type())(a.desc(), f1, *shared, s.ptr(), s.size);
        test_image b = src;
        // b reuses the table left by the f1 run; c starts from a fresh one. Equal outputs mean the
        // shared table was rebuilt for the new scale and offset.
        tmap::get_transform_function_c(b.type())(b.desc(), f2, *shared, s.ptr(), s.size);
        auto fresh = make_table();
        test_image c = src;
        tmap::get_transform_function_c(c.type())(c.desc(), f2, *fresh, s.ptr(), s.size);
        EXPECT_EQ(b.bytes(), c.bytes()) << img::to_uint(f);
        EXPECT_NE(a.bytes(), b.bytes()) << img::to_uint(f);
    }
}

TEST(TonemapKernels, EightBitRange) {
    auto t = make_table();
    test_image im(fourcc::RGGB, 16, 8);
    im.fill_random_samples(4);
    for (int y = 0; y < 8; ++y) {
        // Column 0 is forced to 0. Since out = L/(table+L)*scale + offset, L=0 with scale 1 and
        // offset 0 must give 0.
        im.at(0, 0, y) = 0;
    }
    tonemap_scratch s(im.type());
    tmd::apply_pix8_c_v0(im.desc(), factors(), *t, s.ptr(), s.size);
    // sample 0 maps to 0 with scale 1 and offset 0
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(im.at(0, 0, y), 0);
    }
}

// Reference of the neighbour rule: the sum s = v + n + q for each sample, from the input.
template <typename T>
std::vector<double> neighbour_sums(const test_image& im, bool green_first_even) {
    const int w = im.width(), h = im.height();
    std::vector<double> s(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        // The reference line is the next line, or the line above for the last one, so h must be at
        // least 2.
        const int ry = y + 1 < h ? y + 1 : h - 2;
        // Whether this line starts with green; the answer alternates from line to line.
        const bool gf = (y % 2 == 0) == green_first_even;
        for (int x = 0; x < w; ++x) {
            const double v = im.at<T>(0, x, y);
            // n is the right neighbour, or the left one at the last column.
            const double n = x + 1 < w ? im.at<T>(0, x + 1, y) : im.at<T>(0, x - 1, y);
            int qx;
            // q takes from the reference line the column that, together with v and n, completes
            // one sample of each colour. For example, on an R G line, R at even x takes x+1 and G
            // at odd x takes x.
            if (x == w - 1) {
                qx = gf ? w - 2 : w - 1;
            } else if (!gf) {
                qx = (x % 2) ? x : x + 1;
            } else {
                qx = (x % 2) ? x + 1 : x;
            }
            s[static_cast<size_t>(y) * w + x] = v + n + im.at<T>(0, qx, ry);
        }
    }
    return s;
}

TEST(TonemapKernels, Bayer16FollowsNeighbourRule) {
    for (fourcc f : {fourcc::RG16, fourcc::BA16, fourcc::GB16, fourcc::BG16}) {
        for (auto [w, h] : {std::pair{2, 2}, {5, 3}, {8, 5}}) {
            test_image im = bayer16(f, w, h, static_cast<uint32_t>(w));
            const test_image before = im;
            auto t = make_table();
            const tmap::tonemapping_factors fac = factors(0.4f, 1.3f, -0.1f);
            tonemap_scratch s(im.type());
            tmd::apply_pix16_c_v0(im.desc(), fac, *t, s.ptr(), s.size);
            const auto sums = neighbour_sums<uint16_t>(before, tmd::green_first_on_even_lines(f));
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    // The table index is the truncated mean of the three samples. For example, a
                    // sum of 35 gives index 11.
                    const int i =
                        static_cast<int>(static_cast<float>(sums[y * w + x]) * 0.33333334f);
                    const float L =
                        static_cast<float>(before.at<uint16_t>(0, x, y)) * (1.0f / 65535.0f);
                    // The expected output is clamped to 0..65535, then truncated toward zero.
                    const float out =
                        L / (t->table[i] + L) * (fac.scale * 65535.0f) + fac.offset * 65535.0f;
                    const int e =
                        out <= 0.0f ? 0 : (out >= 65535.0f ? 65535 : static_cast<int>(out));
                    ASSERT_EQ(im.at<uint16_t>(0, x, y), e) << w << "x" << h << " " << x << "," << y;
                }
            }
        }
    }
    // "RGGB" at (0, 0): R(0,0) + G(1,0) + B(1,1); at (1, 0): G(1,0) + R(2,0) + B(1,1).
    test_image rg(fourcc::RG16, 4, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            rg.at<uint16_t>(0, x, y) = static_cast<uint16_t>(1 << (x + 4 * y));
        }
    }
    const auto sums = neighbour_sums<uint16_t>(rg, tmd::green_first_on_even_lines(fourcc::RG16));
    EXPECT_EQ(sums[0], 1 + 2 + 32);  // R(0,0) + G(1,0) + B(1,1)
    EXPECT_EQ(sums[1], 2 + 4 + 32);  // G(1,0) + R(2,0) + B(1,1)
    EXPECT_EQ(sums[4], 16 + 32 + 1); // line 1 (G B G B) takes line 0's R as reference copy
    EXPECT_FALSE(tmd::green_first_on_even_lines(fourcc::RGGB));
    EXPECT_TRUE(tmd::green_first_on_even_lines(fourcc::GRBG));
}

TEST(TonemapKernels, FloatBayerStaysInUnitRange) {
    // Scale 7 and offset -2.5 push raw results far outside [0,1]; both getters' kernels must still
    // clamp into the unit range.
    for (auto get : {tmap::get_transform_function_c, tmap::get_transform_function_sse41_v0}) {
        test_image im(fourcc::BGf0, 19, 5);
        std::mt19937 rng(5);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 19; ++x) {
                im.at<float>(0, x, y) = static_cast<float>(rng() % 1000) / 999.0f;
            }
        }
        auto t = make_table();
        tonemap_scratch s(im.type());
        get(im.type())(im.desc(), factors(0.6f, 7.0f, -2.5f), *t, s.ptr(), s.size);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 19; ++x) {
                const float v = im.at<float>(0, x, y);
                ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << v;
            }
        }
    }
}

TEST(TonemapKernels, Sse41CloseToPortable) {
    for (int w : {16, 17, 23, 40}) {
        test_image a = bayer16(fourcc::GB16, w, 6, 9);
        test_image b = a;
        auto ta = make_table();
        auto tb = make_table();
        const tmap::tonemapping_factors fac = factors(0.35f, 1.2f, -0.05f);
        tonemap_scratch s(a.type());
        // Separate tables keep each kernel's table building independent of the other's.
        tmap::get_transform_function_c(a.type())(a.desc(), fac, *ta, s.ptr(), s.size);
        tmap::get_transform_function_sse41_v0(b.type())(b.desc(), fac, *tb, s.ptr(), s.size);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < w; ++x) {
                const int va = a.at<uint16_t>(0, x, y), vb = b.at<uint16_t>(0, x, y);
                // The tolerance grows with the value: 8 + va/500 allows 108 at 50000.
                ASSERT_NEAR(va, vb, 8 + va / 500) << w << " " << x << "," << y;
            }
        }
        test_image fa(fourcc::RGf0, w, 4);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < w; ++x) {
                fa.at<float>(0, x, y) = static_cast<float>((x * 37 + y * 11) % 100) / 100.0f;
            }
        }
        test_image fb = fa;
        tonemap_scratch sf(fa.type());
        // The float frames reuse the tables from the 16-bit run with the same factors.
        tmap::get_transform_function_c(fa.type())(fa.desc(), fac, *ta, sf.ptr(), sf.size);
        tmap::get_transform_function_sse41_v0(fb.type())(fb.desc(), fac, *tb, sf.ptr(), sf.size);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < w; ++x) {
                ASSERT_NEAR(fa.at<float>(0, x, y), fb.at<float>(0, x, y), 2e-4f)
                    << w << " " << x << "," << y;
            }
        }
    }
}

// Random data: a wrong neighbour would move the luminance index far; only the reciprocal,
// the rounding and the index formula may differ.
TEST(TonemapKernels, Sse41FollowsNeighbourRuleOnRandomData) {
    for (fourcc f : {fourcc::BG16, fourcc::GB16, fourcc::RG16, fourcc::BA16}) {
        for (int w : {16, 19, 24, 33}) {
            test_image a(f, w, 5);
            a.fill_random_samples(static_cast<uint32_t>(w) + img::to_uint(f));
            test_image b = a;
            auto ta = make_table();
            auto tb = make_table();
            const tmap::tonemapping_factors fac = factors(0.35f, 1.2f, -0.05f);
            tonemap_scratch s(a.type());
            // On the same data, the C and SSE4.1 kernels differ only by small rounding, so a wrong
            // neighbour would show up as a large gap.
            tmd::apply_pix16_c_v0(a.desc(), fac, *ta, s.ptr(), s.size);
            tmd::apply_pix16_sse4_1_v0(b.desc(), fac, *tb, s.ptr(), s.size);
            for (int y = 0; y < 5; ++y) {
                for (int x = 0; x < w; ++x) {
                    const int va = a.at<uint16_t>(0, x, y), vb = b.at<uint16_t>(0, x, y);
                    // A tighter bound than the smooth-frame test: 3 + va/1000.
                    ASSERT_NEAR(va, vb, 3 + va / 1000)
                        << img::to_uint(f) << " w=" << w << " " << x << "," << y;
                }
            }
        }
    }
    for (fourcc f : {fourcc::BGf0, fourcc::GBf0, fourcc::RGf0, fourcc::BAf0}) {
        for (int w : {16, 18, 21}) {
            test_image a(f, w, 5);
            std::mt19937 rng(static_cast<uint32_t>(w));
            for (int y = 0; y < 5; ++y) {
                for (int x = 0; x < w; ++x) {
                    a.at<float>(0, x, y) = static_cast<float>(rng() % 10000) / 9999.0f;
                }
            }
            test_image b = a;
            auto ta = make_table();
            auto tb = make_table();
            const tmap::tonemapping_factors fac = factors(0.35f, 1.2f, -0.05f);
            tonemap_scratch s(a.type());
            tmd::apply_byfloat_c_v0(a.desc(), fac, *ta, s.ptr(), s.size);
            tmd::apply_byfloat_sse41_v0(b.desc(), fac, *tb, s.ptr(), s.size);
            for (int y = 0; y < 5; ++y) {
                for (int x = 0; x < w; ++x) {
                    ASSERT_NEAR(a.at<float>(0, x, y), b.at<float>(0, x, y), 3e-4f)
                        << w << " " << x << "," << y;
                }
            }
        }
    }
}

TEST(TonemapKernels, GettersAndScratch) {
    const auto t = [](fourcc f, int w, int h) { return img::make_img_type(f, {w, h}); };
    // Mono formats get their own kernels. An 8-bit Bayer frame of width 1 gets none, while a 2x2
    // frame does.
    EXPECT_EQ(tmap::get_transform_function_c(t(fourcc::Y800, 1, 1)), &tmd::apply_pix_mono8_c_v0);
    EXPECT_EQ(tmap::get_transform_function_c(t(fourcc::Y16, 1, 1)), &tmd::apply_pix_mono16_c_v0);
    EXPECT_EQ(tmap::get_transform_function_c(t(fourcc::BA81, 1, 4)), nullptr);
    EXPECT_EQ(tmap::get_transform_function_c(t(fourcc::BA81, 2, 2)), &tmd::apply_pix8_c_v0);
    EXPECT_EQ(tmap::get_transform_function_c(t(fourcc::BG16, 15, 2)), &tmd::apply_pix16_c_v0);
    EXPECT_EQ(tmap::get_transform_function_c(t(fourcc::GBf0, 2, 2)), &tmd::apply_byfloat_c_v0);
    EXPECT_EQ(tmap::get_transform_function_c(t(fourcc::BGR4, 20, 20)), nullptr);
    // The SSE4.1 getter needs width 16 for 16-bit Bayer and serves neither 8-bit Bayer nor mono.
    EXPECT_EQ(tmap::get_transform_function_sse41_v0(t(fourcc::BG16, 15, 2)), nullptr);
    EXPECT_EQ(tmap::get_transform_function_sse41_v0(t(fourcc::BG16, 16, 2)),
              &tmd::apply_pix16_sse4_1_v0);
    EXPECT_EQ(tmap::get_transform_function_sse41_v0(t(fourcc::BAf0, 16, 2)),
              &tmd::apply_byfloat_sse41_v0);
    EXPECT_EQ(tmap::get_transform_function_sse41_v0(t(fourcc::BA81, 64, 2)), nullptr);
    EXPECT_EQ(tmap::get_transform_function_sse41_v0(t(fourcc::Y800, 64, 2)), nullptr);

    struct row {
        fourcc f;
        uint64_t bytes; // for width 10
    } rows[] = {{fourcc::Y800, 0},   {fourcc::Y16, 0},    {fourcc::BA81, 20},  {fourcc::Y10P, 24},
                {fourcc::YV12, 30},  {fourcc::BG16, 40},  {fourcc::YU8p, 60},  {fourcc::RGf0, 80},
                {fourcc::YUGp, 120}, {fourcc::ADC1, 160}, {fourcc::YUfp, 240}, {fourcc::ADC2, 320},
                {fourcc::CY60, 0}};
    for (const auto& r : rows) {
        EXPECT_EQ(tmap::get_scratch_space_size(t(r.f, 10, 3)), r.bytes) << img::to_uint(r.f);
    }
    EXPECT_TRUE(tmap::can_apply_tonemapping(t(fourcc::GRBG, 4, 4)));
    // 12-bit Bayer can be measured but not tone-mapped.
    EXPECT_FALSE(tmap::can_apply_tonemapping(t(fourcc::BG12, 4, 4)));
    EXPECT_TRUE(tmap::can_calc_tonemapping_factors(t(fourcc::BG12, 4, 4)));
    EXPECT_TRUE(tmap::can_calc_tonemapping_factors(t(fourcc::GRCp, 4, 4)));
    EXPECT_FALSE(tmap::can_calc_tonemapping_factors(t(fourcc::YU8p, 4, 4)));
}

TEST(TonemapKernels, MonoAnySizeAndTooLittleScratch) {
    auto tab = make_table();
    test_image one(fourcc::Y800, 1, 1);
    one.at(0, 0, 0) = 200;
    // A 1x1 mono frame is transformed with no scratch at all.
    tmd::apply_pix_mono8_c_v0(one.desc(), factors(), *tab, nullptr, 0);
    EXPECT_NE(one.at(0, 0, 0), 200);

    test_image im = bayer16(fourcc::BG16, 16, 4);
    const test_image before = im;
    tonemap_scratch s(im.type());
    // With the scratch one byte short, both Bayer kernels leave the frame untouched.
    tmd::apply_pix16_c_v0(im.desc(), factors(), *tab, s.ptr(), s.size - 1);
    tmd::apply_pix16_sse4_1_v0(im.desc(), factors(), *tab, s.ptr(), s.size - 1);
    EXPECT_EQ(im.bytes(), before.bytes());
}

} // namespace
