// Matrix demosaic: factor builder, portable kernels against a double-precision reference
// written from the rules, SSE4.1 kernels bit for bit against a same-order single-precision
// model, "YV12" chroma, slicing, border columns and the getters.

#include "img/img_helper.h"
#include "img_filter/demosaic_mtx/by_matrix.h"
#include "img_filter/demosaic_mtx/by_transform_matrix_internal.h"
#include "tests/img_filter/demosaic_mtx_reference.h"
#include "tests/img_filter/demosaic_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace demosaic_test;
using namespace demosaic_test::mtx_ref;
using img::fourcc;
using img_filter::transform::by_matrix::by_alg_options;
using img_filter::transform::by_matrix::transform_function;
using img_filter::transform::by_matrix::impl::calc_by_mat_factors;
using img_filter::transform::by_matrix::impl::mul_factors_for_by_arr;

using getter_fn = transform_function (*)(img::img_type, img::img_type);

// Converts with the kernel the getter returns and compares every channel: within `tolerance`
// of the double reference (portable), or bit for bit with the single-precision model (SSE4.1).
void check_kernels(getter_fn getter, bool sse, bool wide,
                   const std::vector<std::pair<int, int>>& sizes, const std::vector<fourcc>& dsts) {
    for (const auto& [w, h] : sizes) {
        for (const fourcc src_type :
             (wide ? std::vector<fourcc>(std::begin(k_sources16), std::end(k_sources16))
                   : std::vector<fourcc>(std::begin(k_sources8), std::end(k_sources8)))) {
            // The source plane is `w` samples wide, so 16-bit samples need twice the bytes per
            // line. The kernels and the view both read this one buffer.
            plane_buffer src(w * (wide ? 2 : 1), h);
            if (wide) {
                // The seed depends on both dimensions (for 20x4 it is 144). Each size gets its own
                // mosaic, and every run of the test sees the same data.
                fill_bayer16(src, w, h, uint32_t(w * 7 + h));
            } else {
                fill_bayer8(src, w, h, uint32_t(w * 7 + h));
            }
            // The same buffer is described to the reference and the model: full width and height,
            // zero offsets, the sample width and the pattern index from the source code. This lets
            // both compute the same Bayer phases as the kernel under test.
            const bayer_view view{
                &src,
                w,
                h,
                0,
                0,
                wide,
                static_cast<int>(img_filter::transform::by_pattern_from_fourcc(src_type))};
            for (const fourcc dst_type : dsts) {
                // Getters take the destination type first and the source type second. A null
                // kernel means the size or the pair of codes is refused, and that stops this size
                // at once.
                const auto kernel = getter(img::make_img_type(dst_type, {w, h}),
                                           img::make_img_type(src_type, {w, h}));
                ASSERT_NE(kernel, nullptr) << w << "x" << h << " " << img::fcc_to_string(dst_type);
                // Full scale sets the size of the offsets in the factors: 255 for 8-bit samples
                // and 65535 for 16-bit ones, for every destination.
                const float max_value = wide ? 65535.f : 255.f;
                for (const auto& oc : option_cases()) {
                    // A fresh destination is built for each option case. Output from an earlier
                    // case therefore cannot stand in for pixels that a kernel leaves unwritten.
                    dst_image dst(dst_type, w, h, 4);
                    kernel(dst.desc(), make_desc(src_type, w, h, src.data(), src.pitch()), oc.o);
                    bool alpha_ok = false;
                    // `read` turns the destination into per-pixel channel vectors and reports its
                    // alpha check through `alpha_ok`. Every case must pass that check.
                    const channels got = dst.read(alpha_ok);
                    EXPECT_TRUE(alpha_ok);
                    // "BGR4" from 16-bit samples keeps the high byte of each 16-bit result.
                    const int shift = (wide && dst_type == fourcc::BGR4) ? 8 : 0;
                    // The label names the source, destination, size and option case, so a failing
                    // assertion points at the exact combination.
                    const std::string what =
                        img::fcc_to_string(src_type) + " to " + img::fcc_to_string(dst_type) + " " +
                        std::to_string(w) + "x" + std::to_string(h) + " " + oc.name;
                    // The SSE4.1 output must equal the model exactly. The reference comparison
                    // that follows only bounds how far the model's single-precision rounding
                    // strays from the exact rule.
                    if (sse) {
                        // The model gets the same float factors the kernel uses, from
                        // `calc_by_mat_factors`, rather than the double reference factors. That is
                        // what makes bit-for-bit equality a fair demand.
                        const auto model = model_sse41(
                            view, calc_by_mat_factors(oc.o, dst_type, max_value), max_value);
                        ASSERT_EQ(got, model) << what;
                        // Against the portable rule: equal or one more.
                        const auto ref = reference_portable(
                            view, reference_factors(oc.o, is_yuv(dst_type), max_value), max_value);
                        EXPECT_LE(max_difference(got, ref), 2) << what;
                    } else {
                        // The portable kernel is held to the double-precision rule, with one step
                        // allowed for rounding. The comparison applies the shift chosen above, so
                        // 16-bit results written as "BGR4" are judged on their high byte only.
                        const auto ref = reference_portable(
                            view, reference_factors(oc.o, is_yuv(dst_type), max_value), max_value);
                        ASSERT_LE(max_difference(got, ref, shift), 1) << what;
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Factors

TEST(DemosaicMatrixFactors, ColourMatrixIgnoredWhenNotUsed) {
    // `a` keeps the default options. `b` differs only in its nine colour matrix entries, which run
    // from -7 (i = 0) to 21 (i = 8) in steps of 3.5.
    by_alg_options a{}, b{};
    for (int i = 0; i < 9; ++i) {
        b.color_matrix[i] = float(i) * 3.5f - 7.f;
    }
    const auto fa = calc_by_mat_factors(a, fourcc::BGR4, 255.f);
    const auto fb = calc_by_mat_factors(b, fourcc::BGR4, 255.f);
    // While `use_color_matrix` is false, a non-identity matrix must not change one byte of the
    // factor struct.
    EXPECT_EQ(0, std::memcmp(&fa, &fb, sizeof fa));
    // With the flag set, the same matrix must change the factors, so the matrix is read only under
    // the flag.
    b.use_color_matrix = true;
    const auto fc = calc_by_mat_factors(b, fourcc::BGR4, 255.f);
    EXPECT_NE(0, std::memcmp(&fa, &fc, sizeof fa));
}

TEST(DemosaicMatrixFactors, NeutralSettingsInterpolateOnly) {
    // With default options and an RGB destination, the factors should describe interpolation
    // alone, with no colour change.
    const auto f = calc_by_mat_factors(by_alg_options{}, fourcc::BGR3, 255.f);
    // Blue channel of a blue pixel: the sample itself.
    EXPECT_NEAR(f.factors[0][12], 1.0, 0.005);
    // Entries 12 to 17 are channel 2's six weights in phase 0. Only the first, the centre sample,
    // may be non-zero here.
    for (int i = 1; i < 6; ++i) {
        EXPECT_NEAR(f.factors[0][12 + i], 0.0, 0.005);
    }
    // A flat grey source v gives v in every channel of every phase (group counts 1,2,2,2,4,2).
    for (int p = 0; p < 4; ++p) {
        for (int k = 0; k < 3; ++k) {
            // Channel k's six weights start at entry 6 * k, that is at 0, 6 or 12. Entries 18 to
            // 20 hold the three offsets.
            const float* w = f.factors[p] + 6 * k;
            const double v = 200.0;
            const double out = v * (w[0] + 2 * w[1] + 2 * w[2] + 2 * w[3] + 4 * w[4] + 2 * w[5]) +
                               f.factors[p][18 + k];
            EXPECT_NEAR(out, v, v * 0.005) << "phase " << p << " channel " << k;
        }
    }
}

TEST(DemosaicMatrixFactors, MatchTheDoubleReference) {
    // Every option case is run against five destinations, covering RGB and YUV codes at both 8-bit
    // and 16-bit full scale.
    for (const auto& oc : option_cases()) {
        for (const fourcc dst :
             {fourcc::BGR4, fourcc::YU8p, fourcc::YV12, fourcc::RGB6, fourcc::YUGp}) {
            // "RGB6" and "YUGp" are 16-bit destinations, so their factors are built and checked at
            // full scale 65535.
            const float full = (dst == fourcc::RGB6 || dst == fourcc::YUGp) ? 65535.f : 255.f;
            const auto f = calc_by_mat_factors(oc.o, dst, full);
            const auto r = reference_factors(oc.o, is_yuv(dst), full);
            for (int p = 0; p < 4; ++p) {
                for (int j = 0; j < 21; ++j) {
                    // Weights must agree within 1e-5 absolute. Offsets (entries 18 to 20) scale
                    // with full scale, so for 65535 the allowance grows to about 0.66.
                    EXPECT_NEAR(f.factors[p][j], r.f[p][j], 1e-5 * (j >= 18 ? full : 1.0))
                        << oc.name << " " << img::fcc_to_string(dst) << " phase " << p << " entry "
                        << j;
                }
            }
        }
    }
}

TEST(DemosaicMatrixFactors, SaturationZeroMakesGrey) {
    by_alg_options o{};
    o.saturation = 0.f;
    // For an RGB destination at saturation zero, each of the six weights must be identical in all
    // three channels. Every output channel then carries the same grey value.
    const auto rgb = calc_by_mat_factors(o, fourcc::BGR4, 255.f);
    for (int p = 0; p < 4; ++p) {
        for (int i = 0; i < 6; ++i) {
            EXPECT_FLOAT_EQ(rgb.factors[p][i], rgb.factors[p][6 + i]);
            EXPECT_FLOAT_EQ(rgb.factors[p][i], rgb.factors[p][12 + i]);
        }
    }
    // For a YUV destination, both chroma channels' weights (entries 6 to 17) must be exactly zero.
    // Both chroma offsets must sit at half of full scale, 127.5 for 255.
    const auto yuv = calc_by_mat_factors(o, fourcc::YU8p, 255.f);
    for (int p = 0; p < 4; ++p) {
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(yuv.factors[p][6 + i], 0.f);
            EXPECT_EQ(yuv.factors[p][12 + i], 0.f);
        }
        EXPECT_NEAR(yuv.factors[p][19], 127.5f, 1e-4);
        EXPECT_NEAR(yuv.factors[p][20], 127.5f, 1e-4);
    }
}

TEST(DemosaicMatrixFactors, HueOneMirrorsChroma) {
    by_alg_options o{};
    o.hue = 1.f;
    // `n` holds the neutral YUV factors and `f` the factors with hue 1; the loop compares them
    // entry by entry.
    const auto n = calc_by_mat_factors(by_alg_options{}, fourcc::YU8p, 255.f);
    const auto f = calc_by_mat_factors(o, fourcc::YU8p, 255.f);
    for (int p = 0; p < 4; ++p) {
        for (int i = 0; i < 6; ++i) {
            // With hue 1, both chroma channels' weights are negated, the luma weights stay exactly
            // equal, and the first chroma offset stays at 127.5.
            EXPECT_NEAR(f.factors[p][6 + i], -n.factors[p][6 + i], 1e-5);
            EXPECT_NEAR(f.factors[p][12 + i], -n.factors[p][12 + i], 1e-5);
            EXPECT_FLOAT_EQ(f.factors[p][i], n.factors[p][i]);
        }
        EXPECT_NEAR(f.factors[p][19], 127.5f, 1e-3);
    }
}

TEST(DemosaicMatrixFactors, ContrastAndBrightness) {
    const auto n = calc_by_mat_factors(by_alg_options{}, fourcc::YU8p, 255.f);
    by_alg_options c{};
    // With contrast 1, the luma weights double and the luma offset becomes -127.5. Mid grey 127.5
    // therefore maps to 2 * 127.5 - 127.5 = 127.5 and stays put.
    c.contrast = 1.f;
    const auto f = calc_by_mat_factors(c, fourcc::YU8p, 255.f);
    for (int p = 0; p < 4; ++p) {
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(f.factors[p][i], 2 * n.factors[p][i], 1e-6); // y_gain 2
        }
        EXPECT_NEAR(f.factors[p][18], -0.5f * 255.f, 1e-4); // y_offset -0.5
    }
    // Brightness 1 and 2 must give the same factors. Each RGB offset rises by exactly 255 over
    // neutral, and the YUV luma offset in phase 0 lands at 255.
    for (const float b : {1.f, 2.f}) {
        by_alg_options o{};
        o.brightness = b; // clamped to 1
        const auto rgb = calc_by_mat_factors(o, fourcc::BGR3, 255.f);
        const auto rn = calc_by_mat_factors(by_alg_options{}, fourcc::BGR3, 255.f);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(rgb.factors[0][18 + k], rn.factors[0][18 + k] + 255.f, 1e-3);
        }
        const auto yuv = calc_by_mat_factors(o, fourcc::YU8p, 255.f);
        EXPECT_NEAR(yuv.factors[0][18], 255.f, 1e-4);
    }
}

TEST(DemosaicMatrixFactors, DestinationCodeAndFullScale) {
    // Non-neutral saturation 1.3 and brightness 0.1 make the factors differ from the defaults, so
    // the comparisons below are not between trivial values.
    by_alg_options o{};
    o.saturation = 1.3f;
    o.brightness = 0.1f;
    const auto bgr = calc_by_mat_factors(o, fourcc::BGR4, 255.f);
    const auto mono = calc_by_mat_factors(o, fourcc::Y800, 255.f); // not a YUV code: RGB factors
    // "Y800" must give byte-identical factors to "BGR4" under the same options.
    EXPECT_EQ(0, std::memcmp(&bgr, &mono, sizeof bgr));
    // At full scale 65535 the 18 weights stay bit for bit the same. Only the offsets scale, by
    // 65535 / 255 = 257.
    const auto wide = calc_by_mat_factors(o, fourcc::BGR4, 65535.f);
    for (int p = 0; p < 4; ++p) {
        for (int j = 0; j < 18; ++j) {
            EXPECT_EQ(bgr.factors[p][j], wide.factors[p][j]);
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(wide.factors[p][18 + k], bgr.factors[p][18 + k] * 257.f, 1e-2);
        }
    }
    // Each listed code is treated as YUV: with saturation 1.3 its first chroma offset in phase 0
    // still sits at 127.5. This covers planar, semi-planar and packed codes.
    for (const fourcc f :
         {fourcc::I420, fourcc::Y411, fourcc::IYU1, fourcc::NV12, fourcc::YV12, fourcc::IYU2,
          fourcc::YUY2, fourcc::UYVY, fourcc::YU8p, fourcc::YUGp, fourcc::YUfp}) {
        const auto y = calc_by_mat_factors(o, f, 255.f);
        EXPECT_NEAR(y.factors[0][19], 127.5f, 1e-3) << img::fcc_to_string(f);
    }
}

// ---------------------------------------------------------------------------------------------
// Kernels against the reference and the model

TEST(DemosaicMatrix, Portable8BitWithinOneOfReference) {
    // Widths start at 6 for the portable 8-bit kernel, the smallest it accepts in the getter
    // table, and include non-multiples of 4 such as 10 and 34.
    check_kernels(&img_filter::transform::by_matrix::get_transform_bayer_to_dst_c, false, false,
                  {{6, 4}, {8, 4}, {10, 6}, {20, 4}, {34, 8}, {40, 6}},
                  {fourcc::BGR3, fourcc::BGR4, fourcc::YU8p});
}

TEST(DemosaicMatrix, Portable16BitWithinOneOfReference) {
    // The 16-bit portable run includes "BGR4", the one case where only the high byte of each
    // result is compared.
    check_kernels(&img_filter::transform::by_matrix::get_transform_bayer_to_dst_c, false, true,
                  {{6, 4}, {12, 4}, {20, 6}}, {fourcc::RGB6, fourcc::BGR4, fourcc::YUGp});
}

TEST(DemosaicMatrix, Sse41With8BitSamplesMatchesModelBitForBit) {
    // Without SSE4.1 the test is skipped, not failed, so results depend on the machine running
    // them.
    if (!have_sse41()) {
        GTEST_SKIP() << "no SSE4.1";
    }
    // The SSE4.1 widths start at 20, its smallest accepted 8-bit width. They mix multiples of 4
    // with widths such as 22, 34, 50 and 98, and 256x32 adds a larger image.
    check_kernels(&img_filter::transform::by_matrix::get_transform_bayer_to_dst_sse41, true, false,
                  {{20, 4}, {22, 4}, {32, 6}, {34, 8}, {36, 4}, {50, 6}, {98, 4}, {256, 32}},
                  {fourcc::BGR3, fourcc::BGR4, fourcc::YU8p});
}

TEST(DemosaicMatrix, Sse41With16BitSamplesMatchesModelBitForBit) {
    if (!have_sse41()) {
        GTEST_SKIP() << "no SSE4.1";
    }
    // 16-bit SSE4.1 widths start at 12. "BGR4" is left out because the SSE4.1 getter refuses it
    // for 16-bit sources.
    check_kernels(&img_filter::transform::by_matrix::get_transform_bayer_to_dst_sse41, true, true,
                  {{12, 4}, {14, 4}, {20, 6}, {26, 4}, {40, 6}}, {fourcc::RGB6, fourcc::YUGp});
}

// SSE4.1 results are the portable ones or one more (outside "YV12" chroma).
TEST(DemosaicMatrix, Sse41IsPortableOrOneMore) {
    if (!have_sse41()) {
        GTEST_SKIP() << "no SSE4.1";
    }
    // One 8-bit and one 16-bit source of width 44 are each converted by both implementations with
    // every option case.
    for (const bool wide : {false, true}) {
        const int w = 44, h = 8;
        const fourcc src_type = wide ? fourcc::BA16 : fourcc::GBRG;
        const fourcc dst_type = wide ? fourcc::RGB6 : fourcc::BGR4;
        plane_buffer src(w * (wide ? 2 : 1), h);
        if (wide) {
            fill_bayer16(src, w, h, 3);
        } else {
            fill_bayer8(src, w, h, 3);
        }
        const auto s = make_desc(src_type, w, h, src.data(), src.pitch());
        for (const auto& oc : option_cases()) {
            // `c` receives the portable result and `v` the SSE4.1 result, from the same source and
            // options.
            dst_image c(dst_type, w, h), v(dst_type, w, h);
            const auto td = img::make_img_type(dst_type, {w, h});
            const auto ts = img::make_img_type(src_type, {w, h});
            img_filter::transform::by_matrix::get_transform_bayer_to_dst_c(td, ts)(c.desc(), s,
                                                                                   oc.o);
            img_filter::transform::by_matrix::get_transform_bayer_to_dst_sse41(td, ts)(v.desc(), s,
                                                                                       oc.o);
            // `a` is shared by both reads, and its value is not checked in this test.
            bool a = false;
            const auto cc = c.read(a);
            const auto vv = v.read(a);
            for (int k = 0; k < 3; ++k) {
                for (std::size_t i = 0; i < cc[k].size(); ++i) {
                    // Each sample of the three channels must equal the portable value or exceed it
                    // by exactly one, never be lower.
                    ASSERT_TRUE(vv[k][i] == cc[k][i] || vv[k][i] == cc[k][i] + 1)
                        << oc.name << " channel " << k << " " << i;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// "YV12"

struct yv12_result {
    // Per-pixel values; only the luma vector is filled.
    channels luma;         // only channel 0 used
    // Chroma entries stored row-major, w/2 per line.
    std::vector<int> u, v; // (w/2) x (h/2)
};

// Expected "YV12" from per-pixel channel values: luma with the border rule; chroma from the
// 2 by 2 blocks of inner column pairs, then entries 0, 1 from entry 2 and n-2, n-1 from n-3.
void expected_yv12(const channels& px, int w, int h, bool sse, std::vector<int>& u,
                   std::vector<int>& v) {
    // `n` is the number of chroma entries per line, one for each column pair.
    const int n = w / 2;
    u.assign(std::size_t(n) * (h / 2), 0);
    v.assign(std::size_t(n) * (h / 2), 0);
    for (int j = 0; j < h / 2; ++j) {
        // Inner entries 1 to n - 2 average their 2 by 2 pixel blocks. For w = 20, n = 10 and k
        // runs from 1 to 8.
        for (int k = 1; k <= n - 2; ++k) {
            auto block = [&](int ch) {
                int s = 0;
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        s += px[ch][std::size_t(2 * j + dy) * w + 2 * k + dx];
                    }
                }
                // SSE4.1 truncates the four-sample sum and the portable kernels round half up. A
                // sum of 10 gives 2 in the first case and 3 in the second.
                return sse ? s >> 2 : (s + 2) >> 2;
            };
            u[std::size_t(j) * n + k] = block(1);
            v[std::size_t(j) * n + k] = block(2);
        }
        // The borders are copied after the inner entries, so entries 1 and n - 2 computed above
        // are overwritten. For n = 4 (w = 8), entries 0 and 1 take entry 2, entry 3 takes entry 1
        // (already entry 2's value), and entry 2 takes entry 3, leaving all four equal to entry 2.
        for (auto* c : {&u, &v}) {
            int* l = c->data() + std::size_t(j) * n;
            l[0] = l[1] = l[2];
            l[n - 2] = l[n - 1] = l[n - 3];
        }
    }
}

// Runs the "YV12" kernel of `getter` for each size, every 8-bit Bayer source and every option
// case, and checks luma and both chroma planes.
void check_yv12(getter_fn getter, bool sse, const std::vector<std::pair<int, int>>& sizes) {
    for (const auto& [w, h] : sizes) {
        for (const fourcc src_type : k_sources8) {
            plane_buffer src(w, h);
            // This seed differs from the one used in the RGB checks, so the mosaics differ too.
            fill_bayer8(src, w, h, uint32_t(w + 3 * h));
            const bayer_view view{
                &src,
                w,
                h,
                0,
                0,
                false,
                static_cast<int>(img_filter::transform::by_pattern_from_fourcc(src_type))};
            const auto kernel = getter(img::make_img_type(fourcc::YV12, {w, h}),
                                       img::make_img_type(src_type, {w, h}));
            ASSERT_NE(kernel, nullptr);
            for (const auto& oc : option_cases()) {
                dst_image dst(fourcc::YV12, w, h, 2);
                kernel(dst.desc(), make_desc(src_type, w, h, src.data(), src.pitch()), oc.o);
                // SSE4.1 expectations come from the float model with "YV12" factors. Portable ones
                // come from the double reference with YUV factors. `expected_yv12` then applies
                // the same chroma rounding as the kernel being tested.
                const channels px =
                    sse ? model_sse41(view, calc_by_mat_factors(oc.o, fourcc::YV12, 255.f), 255.f)
                        : reference_portable(view, reference_factors(oc.o, true, 255.0), 255.0);
                std::vector<int> eu, ev;
                expected_yv12(px, w, h, sse, eu, ev);
                // SSE4.1 must match exactly; the portable kernel may differ from the reference by
                // one step.
                const int tol = sse ? 0 : 1;
                const std::string what = img::fcc_to_string(src_type) + " " + std::to_string(w) +
                                         "x" + std::to_string(h) + " " + oc.name;
                // Luma is compared at every pixel of the full-size plane 0.
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) {
                        ASSERT_LE(
                            std::abs(dst.planes[0]->line(y)[x] - px[0][std::size_t(y) * w + x]),
                            tol)
                            << what << " luma " << x << "," << y;
                    }
                }
                // Chroma is compared at each of the (w/2) x (h/2) entries.
                for (int j = 0; j < h / 2; ++j) {
                    for (int k = 0; k < w / 2; ++k) {
                        // Plane 1 holds V, plane 2 holds U.
                        ASSERT_LE(
                            std::abs(dst.planes[2]->line(j)[k] - eu[std::size_t(j) * (w / 2) + k]),
                            tol)
                            << what << " U " << k << "," << j;
                        ASSERT_LE(
                            std::abs(dst.planes[1]->line(j)[k] - ev[std::size_t(j) * (w / 2) + k]),
                            tol)
                            << what << " V " << k << "," << j;
                    }
                }
            }
        }
    }
}

TEST(DemosaicMatrix, PortableYv12WithinOneOfReference) {
    check_yv12(&img_filter::transform::by_matrix::get_transform_bayer_to_dst_c, false,
               {{8, 4}, {10, 4}, {20, 6}, {36, 8}});
}

TEST(DemosaicMatrix, Sse41Yv12MatchesModelBitForBit) {
    if (!have_sse41()) {
        GTEST_SKIP() << "no SSE4.1";
    }
    check_yv12(&img_filter::transform::by_matrix::get_transform_bayer_to_dst_sse41, true,
               {{20, 4}, {22, 4}, {34, 6}, {40, 8}, {66, 4}});
}

// The neutral chroma constant 127.5 is truncated by the portable kernels: a flat grey image
// with neutral settings gives U = V = 127 at every level.
TEST(DemosaicMatrix, NeutralGreyChromaIs127) {
    // A 20x4 image is large enough for the portable getter to accept both destinations.
    const int w = 20, h = 4;
    for (const int level : {0, 60, 255}) {
        plane_buffer src(w, h);
        // Every sample equals `level`, so the Bayer pattern of the source does not matter.
        std::memset(src.data(), level, std::size_t(w) * h);
        for (const fourcc dst_type : {fourcc::YU8p, fourcc::YV12}) {
            dst_image dst(dst_type, w, h);
            const auto kernel = img_filter::transform::by_matrix::get_transform_bayer_to_dst_c(
                img::make_img_type(dst_type, {w, h}), img::make_img_type(fourcc::BA81, {w, h}));
            kernel(dst.desc(), make_desc(fourcc::BA81, w, h, src.data(), w), by_alg_options{});
            // "YV12" chroma planes are half size in both directions, while "YU8p" chroma planes
            // are full size.
            const int cw = dst_type == fourcc::YV12 ? w / 2 : w;
            const int ch = dst_type == fourcc::YV12 ? h / 2 : h;
            // Planes 1 and 2 are chroma. Requiring 127 at levels 0, 60 and 255 shows neutral
            // chroma does not move with the luma level, even at both ends of the range.
            for (int k = 1; k < 3; ++k) {
                for (int y = 0; y < ch; ++y) {
                    for (int x = 0; x < cw; ++x) {
                        ASSERT_EQ(dst.planes[k]->line(y)[x], 127) << level << " plane " << k;
                    }
                }
            }
        }
    }
}

TEST(DemosaicMatrix, Yv12OfWidthEightRepeatsEntryTwo) {
    // Width 8 gives four chroma entries per line, the smallest "YV12" width the portable getter
    // accepts.
    const int w = 8, h = 4;
    plane_buffer src(w, h);
    fill_bayer8(src, w, h, 21);
    dst_image dst(fourcc::YV12, w, h);
    by_alg_options o{};
    // Saturation 2 and hue 0.2 keep the chroma away from its neutral settings, so the test does
    // not run at neutral chroma.
    o.saturation = 2.f;
    o.hue = 0.2f;
    img_filter::transform::by_matrix::get_transform_bayer_to_dst_c(
        img::make_img_type(fourcc::YV12, {w, h}), img::make_img_type(fourcc::RGGB, {w, h}))(
        dst.desc(), make_desc(fourcc::RGGB, w, h, src.data(), w), o);
    for (int k = 1; k < 3; ++k) {
        for (int j = 0; j < 2; ++j) {
            const uint8_t* l = dst.planes[k]->line(j);
            // On each chroma line all four entries must equal entry 2, the only entry computed
            // from its own block that survives the border copies.
            EXPECT_TRUE(l[0] == l[2] && l[1] == l[2] && l[3] == l[2])
                << "plane " << k << " line " << j;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Slices, other destinations, getters

struct kernel_case {
    // Either "portable" or "sse41"; the small-width test reads it to choose between the reference
    // and the model.
    std::string name;
    // Getter that selects this implementation's kernel.
    getter_fn getter;
    fourcc src, dst;
    // True for 16-bit Bayer samples.
    bool wide;
};

// Lists 8-bit "GRBG" to four destinations and 16-bit "BG16" to three. SSE4.1 entries are added
// only when the CPU supports it.
std::vector<kernel_case> all_kernels() {
    using namespace img_filter::transform::by_matrix;
    std::vector<kernel_case> v;
    for (const fourcc d : {fourcc::BGR3, fourcc::BGR4, fourcc::YU8p, fourcc::YV12}) {
        v.push_back({"portable", &get_transform_bayer_to_dst_c, fourcc::GRBG, d, false});
        if (have_sse41()) {
            v.push_back({"sse41", &get_transform_bayer_to_dst_sse41, fourcc::GRBG, d, false});
        }
    }
    for (const fourcc d : {fourcc::RGB6, fourcc::BGR4, fourcc::YUGp}) {
        v.push_back({"portable", &get_transform_bayer_to_dst_c, fourcc::BG16, d, true});
        // No SSE4.1 entry is added for 16-bit samples to "BGR4", since that getter returns null
        // for the pair.
        if (have_sse41() && d != fourcc::BGR4) {
            v.push_back({"sse41", &get_transform_bayer_to_dst_sse41, fourcc::BG16, d, true});
        }
    }
    return v;
}

TEST(DemosaicMatrix, SlicedRunEqualsWholeRun) {
    // A height of 24 divides evenly by each slice height used below.
    const int w = 40, h = 24;
    for (const auto& kc : all_kernels()) {
        plane_buffer src(w * (kc.wide ? 2 : 1), h);
        if (kc.wide) {
            fill_bayer16(src, w, h, 8);
        } else {
            fill_bayer8(src, w, h, 8);
        }
        const auto kernel =
            kc.getter(img::make_img_type(kc.dst, {w, h}), img::make_img_type(kc.src, {w, h}));
        ASSERT_NE(kernel, nullptr);
        // Non-neutral saturation and contrast make every output channel depend on the factors.
        by_alg_options o{};
        o.saturation = 1.2f;
        o.contrast = 0.3f;
        const auto s = make_desc(kc.src, w, h, src.data(), src.pitch());
        dst_image whole(kc.dst, w, h);
        kernel(whole.desc(), s, o);
        // Slice heights 4, 8 and 12 are even and divide 24, giving six, three and two slices.
        for (const int slice_h : {4, 8, 12}) {
            dst_image sliced(kc.dst, w, h);
            // `run_sliced` calls the kernel once for each slice. Its final flag is true only for
            // "YV12", the one destination here with half-height chroma planes.
            run_sliced(
                sliced.desc(), s, slice_h,
                [&](const img::img_descriptor& d, const img::img_descriptor& ss) {
                    kernel(d, ss, o);
                },
                kc.dst == fourcc::YV12);
            // The sliced output must match the whole-image output byte for byte, for every kernel
            // and slice height.
            EXPECT_EQ(sliced.bytes(), whole.bytes())
                << kc.name << " " << img::fcc_to_string(kc.dst) << " slices of " << slice_h;
        }
    }
}

// Kernel functions are called directly, with no getter, on destination codes they do not produce:
// "Y800" and "RGB6" for 8-bit input, "Y16" and "BGR3" for 16-bit input, and two more for SSE4.1.
TEST(DemosaicMatrix, UnknownDestinationIsLeftUntouched) {
    using namespace img_filter::transform::by_matrix::functions;
    const int w = 24, h = 4;
    plane_buffer src8(w, h), src16(w * 2, h);
    fill_bayer8(src8, w, h, 1);
    fill_bayer16(src16, w, h, 1);
    using fn =
        void (*)(const img::img_descriptor&, const img::img_descriptor&, const by_alg_options&);
    struct c {
        fn f;
        bool wide;
        fourcc dst;
    };
    std::vector<c> cases = {{&transform_by8_to_dst_by_mtx_c, false, fourcc::Y800},
                            {&transform_by8_to_dst_by_mtx_c, false, fourcc::RGB6},
                            {&transform_by16_to_dst_by_mtx_c, true, fourcc::Y16},
                            {&transform_by16_to_dst_by_mtx_c, true, fourcc::BGR3}};
    if (have_sse41()) {
        cases.push_back({&transform_by8_to_dst_by_mtx_sse4_1_v0, false, fourcc::Y800});
        cases.push_back({&transform_by16_to_dst_by_mtx_sse4_1_v0, true, fourcc::BGR4});
    }
    for (const auto& cs : cases) {
        // Each destination line is 8 bytes per pixel, more than any of these destination codes
        // needs.
        plane_buffer dst(w * 8, h);
        // Snapshot of the destination bytes before the call.
        const std::vector<uint8_t> before(dst.data(), dst.data() + std::size_t(w) * 8 * h);
        const auto& src = cs.wide ? src16 : src8;
        cs.f(make_desc(cs.dst, w, h, dst.data(), dst.pitch()),
             make_desc(cs.wide ? fourcc::BA16 : fourcc::BA81, w, h, src.data(), src.pitch()),
             by_alg_options{});
        // Every destination byte must be unchanged after the call.
        EXPECT_EQ(std::vector<uint8_t>(dst.data(), dst.data() + before.size()), before)
            << img::fcc_to_string(cs.dst);
    }
}

TEST(DemosaicMatrix, GetterAcceptanceTable) {
    using namespace img_filter::transform::by_matrix;
    using namespace img_filter::transform::by_matrix::functions;
    using k = transform_function;
    // Rows pin acceptance. Odd width or height is refused, as are a 4x4 image and a 6x2 image. The
    // portable minimum width is 6, or 8 for "YV12". SSE4.1 needs width 20 for 8-bit samples and 12
    // for 16-bit ones. Sizes that differ between source and destination are refused. Sample width
    // must match the destination depth. "Y800" and "BA10" sources are refused. "YV12" maps to its
    // own kernels.
    struct getter_case {
        fourcc dst, src;
        int w, h, dw, dh;
        k portable, sse41;
    } cases[] = {
        {fourcc::BGR3, fourcc::BA81, 640, 480, 640, 480, &transform_by8_to_dst_by_mtx_c,
         &transform_by8_to_dst_by_mtx_sse4_1_v0},
        {fourcc::BGR4, fourcc::RGGB, 640, 480, 640, 480, &transform_by8_to_dst_by_mtx_c,
         &transform_by8_to_dst_by_mtx_sse4_1_v0},
        {fourcc::YU8p, fourcc::GBRG, 640, 480, 640, 480, &transform_by8_to_dst_by_mtx_c,
         &transform_by8_to_dst_by_mtx_sse4_1_v0},
        {fourcc::YV12, fourcc::GRBG, 640, 480, 640, 480, &transform_by8_to_yv12_by_mtx_c,
         &transform_by8_to_yv12_by_mtx_sse41},
        {fourcc::RGB6, fourcc::BA16, 640, 480, 640, 480, &transform_by16_to_dst_by_mtx_c,
         &transform_by16_to_dst_by_mtx_sse4_1_v0},
        {fourcc::YUGp, fourcc::RG16, 640, 480, 640, 480, &transform_by16_to_dst_by_mtx_c,
         &transform_by16_to_dst_by_mtx_sse4_1_v0},
        {fourcc::BGR4, fourcc::GB16, 640, 480, 640, 480, &transform_by16_to_dst_by_mtx_c, nullptr},
        {fourcc::YV12, fourcc::RGGB, 641, 480, 641, 480, nullptr, nullptr},
        {fourcc::BGR3, fourcc::RGGB, 640, 481, 640, 481, nullptr, nullptr},
        {fourcc::YU8p, fourcc::BA81, 6, 4, 6, 4, &transform_by8_to_dst_by_mtx_c, nullptr},
        {fourcc::YU8p, fourcc::BA81, 4, 4, 4, 4, nullptr, nullptr},
        {fourcc::YU8p, fourcc::BA81, 6, 2, 6, 2, nullptr, nullptr},
        {fourcc::YV12, fourcc::BA81, 6, 4, 6, 4, nullptr, nullptr},
        {fourcc::YV12, fourcc::BA81, 8, 4, 8, 4, &transform_by8_to_yv12_by_mtx_c, nullptr},
        {fourcc::BGR4, fourcc::BA81, 18, 4, 18, 4, &transform_by8_to_dst_by_mtx_c, nullptr},
        {fourcc::BGR4, fourcc::BA81, 20, 4, 20, 4, &transform_by8_to_dst_by_mtx_c,
         &transform_by8_to_dst_by_mtx_sse4_1_v0},
        {fourcc::YV12, fourcc::BA81, 20, 4, 20, 4, &transform_by8_to_yv12_by_mtx_c,
         &transform_by8_to_yv12_by_mtx_sse41},
        {fourcc::RGB6, fourcc::BA16, 10, 4, 10, 4, &transform_by16_to_dst_by_mtx_c, nullptr},
        {fourcc::RGB6, fourcc::BA16, 12, 4, 12, 4, &transform_by16_to_dst_by_mtx_c,
         &transform_by16_to_dst_by_mtx_sse4_1_v0},
        {fourcc::BGR3, fourcc::BA81, 640, 480, 642, 480, nullptr, nullptr},
        {fourcc::BGR3, fourcc::BA81, 640, 480, 640, 482, nullptr, nullptr},
        {fourcc::BGR3, fourcc::BA16, 640, 480, 640, 480, nullptr, nullptr},
        {fourcc::RGB6, fourcc::BA81, 640, 480, 640, 480, nullptr, nullptr},
        {fourcc::YUGp, fourcc::BA81, 640, 480, 640, 480, nullptr, nullptr},
        {fourcc::YU8p, fourcc::BA16, 640, 480, 640, 480, nullptr, nullptr},
        {fourcc::BGR4, fourcc::Y800, 640, 480, 640, 480, nullptr, nullptr},
        {fourcc::BGR4, fourcc::BA10, 640, 480, 640, 480, nullptr, nullptr},
    };
    // Both getters are checked on every row, and their function pointers are compared with the
    // expected kernel or null.
    for (const auto& gc : cases) {
        const auto d = img::make_img_type(gc.dst, {gc.dw, gc.dh});
        const auto s = img::make_img_type(gc.src, {gc.w, gc.h});
        EXPECT_EQ(get_transform_bayer_to_dst_c(d, s), gc.portable)
            << img::fcc_to_string(gc.src) << " to " << img::fcc_to_string(gc.dst) << " " << gc.w
            << "x" << gc.h;
        EXPECT_EQ(get_transform_bayer_to_dst_sse41(d, s), gc.sse41)
            << img::fcc_to_string(gc.src) << " to " << img::fcc_to_string(gc.dst) << " " << gc.w
            << "x" << gc.h;
    }
}

} // namespace

namespace {

// Every width the getters accept, from the smallest on, with exact-size buffers: under
// AddressSanitizer any access outside the images fails the run. Results are checked against
// the reference (portable) or the model (SSE4.1).
TEST(DemosaicMatrix, EveryAcceptedSmallWidthStaysInsideTheImages) {
    for (const auto& kc : all_kernels()) {
        const bool sse = kc.name == "sse41";
        // These minimum widths match the getter table: 20 or 12 for SSE4.1 and 6 for portable
        // kernels, with 8 for "YV12".
        const int min_w = sse ? (kc.wide ? 12 : 20) : (kc.dst == fourcc::YV12 ? 8 : 6);
        // Each kernel is tried at 19 widths, from its minimum to the minimum plus 36, in steps of
        // 2.
        for (int w = min_w; w <= min_w + 36; w += 2) {
            for (const int h : {4, 6}) {
                const auto kernel = kc.getter(img::make_img_type(kc.dst, {w, h}),
                                              img::make_img_type(kc.src, {w, h}));
                ASSERT_NE(kernel, nullptr) << kc.name << " " << w << "x" << h;
                // The width two below the minimum must be refused, so the lower bound is pinned
                // exactly.
                ASSERT_EQ(kc.getter(img::make_img_type(kc.dst, {min_w - 2, h}),
                                    img::make_img_type(kc.src, {min_w - 2, h})),
                          nullptr);
                // The buffers hold exactly w by h samples, so a read or write past the image edge
                // falls outside the allocation.
                plane_buffer src(w * (kc.wide ? 2 : 1), h);
                if (kc.wide) {
                    fill_bayer16(src, w, h, uint32_t(w));
                } else {
                    fill_bayer8(src, w, h, uint32_t(w));
                }
                by_alg_options o{};
                // Hue 0.1 and contrast 0.2 move the factors off their neutral values.
                o.hue = 0.1f;
                o.contrast = 0.2f;
                dst_image dst(kc.dst, w, h);
                kernel(dst.desc(), make_desc(kc.src, w, h, src.data(), src.pitch()), o);
                if (kc.dst == fourcc::YV12) {
                    continue; // chroma is checked by the YV12 tests; this run only must stay inside
                }
                const bayer_view view{
                    &src,
                    w,
                    h,
                    0,
                    0,
                    kc.wide,
                    static_cast<int>(img_filter::transform::by_pattern_from_fourcc(kc.src))};
                const float max_value = kc.wide ? 65535.f : 255.f;
                bool alpha_ok = false;
                const channels got = dst.read(alpha_ok);
                EXPECT_TRUE(alpha_ok);
                // SSE4.1 must equal the model exactly. Portable kernels must stay within one step
                // of the reference, with the 8-bit shift applied for 16-bit "BGR4".
                if (sse) {
                    ASSERT_EQ(got, model_sse41(view, calc_by_mat_factors(o, kc.dst, max_value),
                                               max_value))
                        << img::fcc_to_string(kc.dst) << " " << w << "x" << h;
                } else {
                    const int shift = (kc.wide && kc.dst == fourcc::BGR4) ? 8 : 0;
                    ASSERT_LE(
                        max_difference(
                            got,
                            reference_portable(
                                view, reference_factors(o, is_yuv(kc.dst), max_value), max_value),
                            shift),
                        1)
                        << img::fcc_to_string(kc.dst) << " " << w << "x" << h;
                }
            }
        }
    }
}

} // namespace
