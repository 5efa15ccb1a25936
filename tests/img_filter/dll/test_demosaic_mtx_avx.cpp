// Matrix demosaic of both kernel libraries: each bit for bit against a scalar model of its own
// arithmetic (AVX2: rounded vertical pair sums and fused multiply-add; AVX: exact sums, separate
// multiplies and adds, each in its own order), within a bound of the double-precision portable
// rule, border columns and alpha, slices, exact-size buffers and the getters' rules.

#include "tests/img_filter/dll/kernel_library.h"

#include "tests/img_filter/demosaic_mtx_reference.h"
#include "tests/img_filter/demosaic_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace demosaic_test;
using namespace demosaic_test::mtx_ref;
using namespace kernel_library_test;
using img_filter::transform::by_matrix::transform_function;
using img_filter::transform::by_matrix::impl::calc_by_mat_factors;

using getter_fn = transform_function (*)(img::img_type, img::img_type);

// Selects which kernel library a check drives: avx2 is the AVX2 library, avx1 the AVX library.
enum class library { avx2, avx1 };

// Both libraries expose the matrix getter in the same field of their list. Each library is opened
// on its first use, so tests reach this only after can_run or the matching SKIP macro.
getter_fn getter_of(library lib) {
    return lib == library::avx2 ? avx2_library().list.get_transform_bayer_to_dst
                                : avx1_library().list.get_transform_bayer_to_dst;
}

// The AVX2 library needs both AVX2 and FMA, as processor_has_avx2 checks.
bool can_run(library lib) {
    return lib == library::avx2 ? processor_has_avx2() : processor_has_avx();
}

// Nearest integer with ties to even, limited to 0..max_value; NaN gives 0.
int to_sample(float s, float max_value) {
    // This test must come first: a NaN passes through std::min, nearbyint and clamp unchanged, and
    // converting it to int would be undefined.
    if (std::isnan(s)) {
        return 0;
    }
    // Ties go to even under the default rounding mode. For example, 254.5 gives 254, 300.0 is cut
    // to 255 by min, and -3.2 rounds to -3 and clamps to 0.
    return int(std::clamp(std::nearbyint(double(std::min(s, max_value))), 0.0, double(max_value)));
}

// This is the rounded-up mean of two samples. Twice it exceeds the exact pair sum by 0 or 1:
// samples 3 and 4 give 2 * 4 = 8 against 7.
int avg_up(int a, int b) {
    return (a + b + 1) >> 1;
}

// The library's own arithmetic, pixel by pixel: the sums of the neighbourhood (the AVX2 8-bit
// kernel takes every vertical pair as twice its rounded-up average) and each output in the
// library's order of single-precision operations.
channels model(library lib, const bayer_view& v, const mul_factors_for_by_arr& fr,
               float max_value) {
    // One plane per output channel, each w * h values in row-major order.
    channels out = make_channels(v.w, v.h);
    for (int y = 0; y < v.h; ++y) {
        // Only columns 2 .. w-3 are computed, because the neighbourhood reaches two columns to
        // each side. Rows are read two above and two below through v.at for every line, the first
        // and last included.
        for (int x = 2; x <= v.w - 3; ++x) {
            // These are the six neighbourhood sums. s0 is the centre, s1 the horizontal neighbours
            // at distance 1, s2 those at distance 2, s3 the vertical neighbours at distance 1, s4
            // the four diagonals, and s5 the vertical neighbours at distance 2.
            float s[6];
            s[0] = float(v.at(x, y));
            s[1] = float(v.at(x - 1, y) + v.at(x + 1, y));
            s[2] = float(v.at(x - 2, y) + v.at(x + 2, y));
            // In the AVX2 8-bit path each vertical pair counts as twice its rounded-up mean. So s3
            // and s5 can exceed the exact sum by 1, and s4 (two pairs) by 2.
            if (lib == library::avx2 && !v.wide) {
                s[3] = float(2 * avg_up(v.at(x, y - 1), v.at(x, y + 1)));
                s[4] = float(2 * avg_up(v.at(x - 1, y - 1), v.at(x - 1, y + 1)) +
                             2 * avg_up(v.at(x + 1, y - 1), v.at(x + 1, y + 1)));
                s[5] = float(2 * avg_up(v.at(x, y - 2), v.at(x, y + 2)));
            } else {
                s[3] = float(v.at(x, y - 1) + v.at(x, y + 1));
                s[4] = float(v.at(x - 1, y - 1) + v.at(x + 1, y - 1) + v.at(x - 1, y + 1) +
                             v.at(x + 1, y + 1));
                s[5] = float(v.at(x, y - 2) + v.at(x, y + 2));
            }
            // Factors are chosen by the pixel's Bayer phase. There are 18 weights, six per output
            // channel, followed by the three channel offsets at 18 .. 20.
            const float* f = fr.factors[v.phase(x, y)];
            for (int k = 0; k < 3; ++k) {
                const float* w = f + 6 * k;
                const float o = f[18 + k];
                float r;
                // Each branch repeats one library's order of single-precision operations, because
                // float rounding depends on grouping. Changing the order here breaks bit-for-bit
                // equality even when the maths is the same.
                if (lib == library::avx2 && !v.wide) {
                    // The offset enters the innermost fused multiply-add of b, and the partial
                    // sums are combined as (a + b) + c.
                    const float a = std::fma(s[4], w[4], s[1] * w[1]);
                    const float b = std::fma(s[3], w[3], std::fma(s[0], w[0], o));
                    const float c = std::fma(s[5], w[5], s[2] * w[2]);
                    r = (a + b) + c;
                } else if (lib == library::avx2) {
                    const float a = std::fma(s[3], w[3], s[0] * w[0]);
                    const float b = std::fma(s[4], w[4], s[1] * w[1]);
                    const float c = std::fma(s[5], w[5], std::fma(s[2], w[2], o));
                    r = (a + b) + c;
                } else if (!v.wide) {
                    r = s[0] * w[0] + s[3] * w[3];
                    r = r + o;
                    r = r + s[5] * w[5];
                    r = r + s[1] * w[1];
                    r = r + s[2] * w[2];
                    r = r + s[4] * w[4];
                } else {
                    r = s[0] * w[0] + s[3] * w[3];
                    r = r + o;
                    r = r + s[1] * w[1];
                    r = r + s[2] * w[2];
                    r = r + s[5] * w[5];
                    r = r + s[4] * w[4];
                }
                out[k][std::size_t(y) * v.w + x] = to_sample(r, max_value);
            }
        }
    }
    // The columns the loop skipped are filled by copy_border_columns, so the model's borders
    // follow the same rule the tests expect of the kernels.
    for (auto& pl : out) {
        copy_border_columns(pl, v.w, v.h);
    }
    return out;
}

// How far a result may lie from the exact rule: rounding (1) and the float sums (1), plus, for the
// AVX2 8-bit kernel, up to 1 in each vertical pair sum (s3, s5) and 2 in the diagonal sum (s4),
// scaled by the largest weights of those sums.
int bound_to_exact(library lib, bool wide, const mul_factors_for_by_arr& f) {
    // Extra error comes only from the AVX2 8-bit kernel's rounded pair sums. The other paths keep
    // the base bound.
    double extra = 0;
    if (lib == library::avx2 && !wide) {
        // The bound takes the worst case over the four phases and three channels. Weights 0.25,
        // 0.125 and -0.125 for s3, s4 and s5 give 0.25 + 0.25 + 0.125 = 0.625, which becomes a
        // bound of 3.
        for (int p = 0; p < 4; ++p) {
            for (int k = 0; k < 3; ++k) {
                const float* w = f.factors[p] + 6 * k;
                extra = std::max(extra, std::abs(double(w[3])) + 2 * std::abs(double(w[4])) +
                                            std::abs(double(w[5])));
            }
        }
    }
    // The base 2 covers one step of rounding to a sample and one from the float sums. With no
    // extra the bound stays 2.
    return 2 + int(std::ceil(extra));
}

// Sizes (width, height) are kept apart for 8-bit sources (by8) and 16-bit sources (by16), because
// the two getters accept different smallest widths.
struct size_list {
    std::vector<std::pair<int, int>> by8, by16;
};

// Every source order, destination and option case at the given sizes: bit for bit against the
// model, within the bound of the double-precision rule, border columns copied, alpha full.
void check_library(library lib, const size_list& sizes) {
    // The false pass checks 8-bit sources and the true pass 16-bit ones, each with its own size
    // list and source orders.
    for (const bool wide : {false, true}) {
        for (const auto& [w, h] : wide ? sizes.by16 : sizes.by8) {
            for (const fourcc src_type :
                 wide ? std::vector<fourcc>(std::begin(k_sources16), std::end(k_sources16))
                      : std::vector<fourcc>(std::begin(k_sources8), std::end(k_sources8))) {
                // A 16-bit sample takes two bytes, so each source line is 2 * w bytes.
                plane_buffer src(w * (wide ? 2 : 1), h);
                if (wide) {
                    // The seed depends on the size, so each size sees different source data.
                    fill_bayer16(src, w, h, uint32_t(w * 7 + h));
                } else {
                    fill_bayer8(src, w, h, uint32_t(w * 7 + h));
                }
                // The last field is the source order's Bayer pattern, from which the model takes
                // each pixel's phase.
                const bayer_view view{
                    &src,
                    w,
                    h,
                    0,
                    0,
                    wide,
                    static_cast<int>(img_filter::transform::by_pattern_from_fourcc(src_type))};
                const float max_value = wide ? 65535.f : 255.f;
                // 16-bit sources go to "RGB6" and "YUGp". 8-bit sources go to "BGR3", "BGR4" and
                // "YU8p".
                for (const fourcc dst_type :
                     wide ? std::vector<fourcc>{fourcc::RGB6, fourcc::YUGp}
                          : std::vector<fourcc>{fourcc::BGR3, fourcc::BGR4, fourcc::YU8p}) {
                    const auto kernel = getter_of(lib)(img::make_img_type(dst_type, {w, h}),
                                                       img::make_img_type(src_type, {w, h}));
                    ASSERT_NE(kernel, nullptr)
                        << w << "x" << h << " " << img::fcc_to_string(dst_type);
                    for (const auto& oc : option_cases()) {
                        // Each option case gets a fresh destination, so output left from an
                        // earlier case cannot hide a pixel the kernel failed to write.
                        dst_image dst(dst_type, w, h, 4);
                        kernel(dst.desc(), make_desc(src_type, w, h, src.data(), src.pitch()),
                               oc.o);
                        bool alpha_ok = false;
                        // read reports through alpha_ok whether every alpha sample is full.
                        const channels got = dst.read(alpha_ok);
                        const std::string what =
                            img::fcc_to_string(src_type) + " to " + img::fcc_to_string(dst_type) +
                            " " + std::to_string(w) + "x" + std::to_string(h) + " " + oc.name;
                        EXPECT_TRUE(alpha_ok) << what;
                        // The model is fed the factors the library itself computes, so equality
                        // tests the kernel's arithmetic alone. The exact rule uses
                        // reference_factors in double precision.
                        const auto factors = calc_by_mat_factors(oc.o, dst_type, max_value);
                        // ASSERT stops at the first mismatch, so one broken case does not flood
                        // the log.
                        ASSERT_EQ(got, model(lib, view, factors, max_value)) << what;
                        const auto exact = reference_portable(
                            view, reference_factors(oc.o, is_yuv(dst_type), max_value), max_value);
                        EXPECT_LE(max_difference(got, exact), bound_to_exact(lib, wide, factors))
                            << what;
                    }
                }
            }
        }
    }
}

// The smallest widths, 20 for 8-bit and 12 for 16-bit, are the smallest the acceptance table
// serves. Widths 18 and 10 are refused there.
TEST(DemosaicMatrixAvx2, MatchesItsModelBitForBit) {
    SKIP_WITHOUT_AVX2();
    check_library(library::avx2,
                  {{{20, 4}, {22, 4}, {24, 6}, {36, 4}, {38, 8}, {52, 4}, {100, 6}},
                   {{12, 4}, {14, 4}, {16, 6}, {20, 4}, {26, 8}, {34, 4}, {100, 4}}});
}

TEST(DemosaicMatrixAvx, MatchesItsModelBitForBit) {
    SKIP_WITHOUT_AVX();
    check_library(library::avx1,
                  {{{20, 4}, {22, 4}, {24, 6}, {36, 4}, {38, 8}, {52, 4}, {100, 6}},
                   {{12, 4}, {14, 4}, {16, 6}, {20, 4}, {26, 8}, {34, 4}, {100, 4}}});
}

// Above and below samples 1 and 2 count as 4 in the AVX2 8-bit kernel and as 3 in the AVX
// kernel. On a varied source with strong weights the two rules give different images, and each
// library gives its own.
TEST(DemosaicMatrixAvx2, VerticalPairsCountTwiceTheirRoundedAverage) {
    SKIP_WITHOUT_AVX2();
    const int w = 40, h = 8;
    plane_buffer src(w, h);
    fill_bayer8(src, w, h, 11);
    const bayer_view view{&src, w, h, 0, 0, false, 0};
    by_alg_options o{};
    // Full contrast and doubled saturation make the weights strong enough for the rounded pair
    // sums to change some outputs.
    o.contrast = 1.f;
    o.saturation = 2.f;
    const auto factors = calc_by_mat_factors(o, fourcc::BGR3, 255.f);
    // Both libraries run here, since a processor with AVX2 also has AVX.
    for (const library lib : {library::avx2, library::avx1}) {
        dst_image dst(fourcc::BGR3, w, h);
        getter_of(lib)(img::make_img_type(fourcc::BGR3, {w, h}),
                       img::make_img_type(fourcc::BA81, {w, h}))(
            dst.desc(), make_desc(fourcc::BA81, w, h, src.data(), w), o);
        bool alpha_ok = false;
        EXPECT_EQ(dst.read(alpha_ok), model(lib, view, factors, 255.f));
    }
    // Without this check the test could pass while the two rules gave the same image, proving
    // nothing about which rule each library keeps.
    EXPECT_NE(model(library::avx2, view, factors, 255.f),
              model(library::avx1, view, factors, 255.f));
}

TEST(DemosaicMatrixAvx, SlicedRunEqualsWholeRun) {
    SKIP_WITHOUT_AVX();
    // The test runs whenever AVX is present, and the AVX2 library is skipped on processors without
    // it.
    for (const library lib : {library::avx2, library::avx1}) {
        if (!can_run(lib)) {
            continue;
        }
        for (const bool wide : {false, true}) {
            const int w = 38, h = 24;
            const fourcc src_type = wide ? fourcc::GB16 : fourcc::GRBG;
            plane_buffer src(w * (wide ? 2 : 1), h);
            if (wide) {
                fill_bayer16(src, w, h, 5);
            } else {
                fill_bayer8(src, w, h, 5);
            }
            for (const fourcc dst_type : wide ? std::vector<fourcc>{fourcc::RGB6, fourcc::YUGp}
                                              : std::vector<fourcc>{fourcc::BGR4, fourcc::YU8p}) {
                const auto kernel = getter_of(lib)(img::make_img_type(dst_type, {w, h}),
                                                   img::make_img_type(src_type, {w, h}));
                by_alg_options o{};
                o.saturation = 1.3f;
                o.contrast = 0.2f;
                const auto s = make_desc(src_type, w, h, src.data(), src.pitch());
                dst_image whole(dst_type, w, h);
                kernel(whole.desc(), s, o);
                // Every slice height divides the 24 lines evenly and is even, so every slice
                // starts on the same Bayer phase as a whole-image line.
                for (const int slice_h : {4, 8, 12}) {
                    dst_image sliced(dst_type, w, h);
                    run_sliced(sliced.desc(), s, slice_h,
                               [&](const img::img_descriptor& d, const img::img_descriptor& ss) {
                                   kernel(d, ss, o);
                               });
                    EXPECT_EQ(sliced.bytes(), whole.bytes())
                        << img::fcc_to_string(dst_type) << " slices of " << slice_h;
                }
            }
        }
    }
}

// Every accepted width from the smallest on, with exact-size buffers (AddressSanitizer sees any
// access outside the images), against the model.
TEST(DemosaicMatrixAvx, EveryAcceptedSmallWidthStaysInsideTheImages) {
    SKIP_WITHOUT_AVX();
    for (const library lib : {library::avx2, library::avx1}) {
        if (!can_run(lib)) {
            continue;
        }
        size_list sizes;
        // Widths step by 2 because odd widths are refused, as the acceptance table shows.
        for (int w = 20; w <= 60; w += 2) {
            sizes.by8.push_back({w, 4});
        }
        for (int w = 12; w <= 40; w += 2) {
            sizes.by16.push_back({w, 4});
        }
        check_library(lib, sizes);
    }
}

TEST(DemosaicMatrixAvx, UnknownDestinationIsLeftUntouched) {
    SKIP_WITHOUT_AVX();
    for (const library lib : {library::avx2, library::avx1}) {
        if (!can_run(lib)) {
            continue;
        }
        const int w = 24, h = 4;
        plane_buffer src8(w, h), src16(w * 2, h);
        fill_bayer8(src8, w, h, 1);
        fill_bayer16(src16, w, h, 1);
        // The kernels that serve "BGR4" from 8-bit and "RGB6" from 16-bit sources.
        const auto k8 = getter_of(lib)(img::make_img_type(fourcc::BGR4, {w, h}),
                                       img::make_img_type(fourcc::BA81, {w, h}));
        const auto k16 = getter_of(lib)(img::make_img_type(fourcc::RGB6, {w, h}),
                                        img::make_img_type(fourcc::BA16, {w, h}));
        struct call {
            transform_function f;
            bool wide;
            fourcc dst;
        } calls[] = {{k8, false, fourcc::Y800},
                     {k8, false, fourcc::YV12},
                     {k16, true, fourcc::BGR4},
                     {k16, true, fourcc::Y16}};
        for (const auto& c : calls) {
            // Lines of w * 8 bytes are wide enough for any of the destination types tried.
            plane_buffer dst(w * 8, h);
            // This snapshot is compared after the call, so any byte the kernel writes fails the
            // check.
            const std::vector<uint8_t> before(dst.data(), dst.data() + std::size_t(w) * 8 * h);
            const auto& src = c.wide ? src16 : src8;
            c.f(make_desc(c.dst, w, h, dst.data(), dst.pitch()),
                make_desc(c.wide ? fourcc::BA16 : fourcc::BA81, w, h, src.data(), src.pitch()),
                by_alg_options{});
            EXPECT_EQ(std::vector<uint8_t>(dst.data(), dst.data() + before.size()), before)
                << img::fcc_to_string(c.dst);
        }
    }
}

TEST(DemosaicMatrixAvx, GetterAcceptanceTable) {
    SKIP_WITHOUT_AVX();
    struct getter_case {
        fourcc dst, src;
        int w, h, dw, dh;
        bool served;
    } cases[] = {
        {fourcc::BGR3, fourcc::BA81, 20, 4, 20, 4, true},
        {fourcc::BGR4, fourcc::RGGB, 640, 480, 640, 480, true},
        {fourcc::YU8p, fourcc::GBRG, 22, 6, 22, 6, true},
        {fourcc::BGR3, fourcc::GRBG, 18, 4, 18, 4, false},
        {fourcc::RGB6, fourcc::BA16, 12, 4, 12, 4, true},
        {fourcc::YUGp, fourcc::RG16, 640, 480, 640, 480, true},
        {fourcc::RGB6, fourcc::GB16, 10, 4, 10, 4, false},
        {fourcc::BGR3, fourcc::BA81, 21, 4, 21, 4, false}, // odd width
        {fourcc::BGR3, fourcc::BA81, 20, 5, 20, 5, false}, // odd height
        {fourcc::BGR3, fourcc::BA81, 20, 2, 20, 2, false}, // two lines
        {fourcc::BGR3, fourcc::BA81, 20, 4, 22, 4, false}, // unequal sizes
        {fourcc::BGR3, fourcc::BA81, 20, 4, 20, 6, false},
        {fourcc::YV12, fourcc::BA81, 640, 480, 640, 480, false},
        {fourcc::BGR4, fourcc::BG16, 640, 480, 640, 480, false},
        {fourcc::YU8p, fourcc::BA16, 640, 480, 640, 480, false},
        {fourcc::RGB6, fourcc::BA81, 640, 480, 640, 480, false},
        {fourcc::BGR4, fourcc::Y800, 640, 480, 640, 480, false},
    };
    for (const library lib : {library::avx2, library::avx1}) {
        if (!can_run(lib)) {
            continue;
        }
        for (const auto& gc : cases) {
            // Destination and source sizes are given separately, so unequal sizes can be checked
            // for refusal.
            const auto kernel = getter_of(lib)(img::make_img_type(gc.dst, {gc.dw, gc.dh}),
                                               img::make_img_type(gc.src, {gc.w, gc.h}));
            EXPECT_EQ(kernel != nullptr, gc.served)
                << (lib == library::avx2 ? "avx2 " : "avx ") << img::fcc_to_string(gc.src) << " to "
                << img::fcc_to_string(gc.dst) << " " << gc.w << "x" << gc.h;
        }
    }
}

} // namespace
