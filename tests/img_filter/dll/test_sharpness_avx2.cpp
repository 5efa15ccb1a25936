// AVX2 sharpness and denoise of 16-bit planes: bit for bit against a scalar model of its
// arithmetic (fused multiply-adds, rounding to nearest), the listed results, the bounds against
// the portable and SSE4.1 kernels, chroma, slices and the getter's rules.

#include "tests/img_filter/dll/kernel_library.h"

#include "img/img_helper.h"
#include "img_filter/sharpness/sharpness_denoise.h"
#include "test_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

using test_image = test_images::owned_image;
using img::fourcc;
using namespace kernel_library_test;
namespace sd = img_filter::sharpness_denoise;
namespace sdd = img_filter::sharpness_denoise::detail;

sd::kernel_func sharpness_avx2_getter(const img::img_type& dst, const img::img_type& src) {
    return avx2_library().list.get_sharpness_denoise(dst, src);
}

// The getter is asked with the source type on both sides, so every caller passes a destination of
// the same format and size.
void run_avx2(const test_image& dst, const test_image& src, int sharpness, int denoise) {
    sharpness_avx2_getter(src.type(), src.type())(dst.desc(), src.desc(), sharpness, denoise);
}

// One luma sample by the kernel's arithmetic: c the centre, s the 5x5 sum, e2 the clamped
// 2 (|Gx| + |Gy|).
int model_sample(int c, int s, int e2, const sdd::alg_params_f32& p) {
    // The clamped gradient is scaled to 0 .. 1, so e is the edge strength that steers both steps.
    const float e = float(e2) * (1.0f / 65535.0f);
    const float sf = float(s);
    float v = float(c);
    if (p.denoise_strength != 0.0f) {
        // The blend weight is strength + bias on flat ground (e = 0) and falls as the edge
        // strength grows, kept within 0 .. 1.
        const float w = std::clamp(
            std::fma(-p.denoise_strength, e, p.denoise_strength + p.denoise_bias), 0.0f, 1.0f);
        // Moves the centre toward 0.04 s, the mean of the 25 window samples, by the weight w; fma
        // matches the kernel's fused rounding.
        v = std::fma(w, std::fma(0.04f, sf, -v), v);
    }
    if (p.sharpen_center != 0.0f) {
        const float t =
            std::clamp(std::fma(p.sharpen_center, v, -(p.sharpen_sum * sf)), 0.0f, 65535.0f);
        // Blends toward the sharpened value t in proportion to e, so where the gradient is 0 the
        // sample keeps its value.
        v = std::fma(e, t - v, v);
    }
    // Rounds halves to even, then clamps to the 16-bit range.
    return int(std::clamp(std::nearbyint(double(v)), 0.0, 65535.0));
}

// The whole luma plane (plane 0) by the window rules: lines and columns without their two
// neighbours on each side (the slice flags tell which lines outside the view are valid) are
// copied. `lines(y)` gives source line y of the view, -2 .. h + 1.
template <class Line>
std::vector<int> model_plane(int w, int h, uint32_t flags, Line lines, const sdd::alg_params_f32& p,
                             bool mean_only) {
    std::vector<int> out(std::size_t(w) * h);
    const int first = (flags & img::desc_flags::lines_above_valid) ? 0 : std::min(h, 2);
    const int end = std::max(first, (flags & img::desc_flags::lines_below_valid) ? h : h - 2);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint16_t* l = lines(y);
            int& o = out[std::size_t(y) * w + x];
            if (y < first || y >= end || x < 2 || x >= w - 2) {
                o = l[x];
                continue;
            }
            int s = 0;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    s += lines(y + dy)[x + dx];
                }
            }
            // 41/1024 is 1025/1024 of 1/25. A window of 25 samples at 65535 gives 1638375 * 41 >>
            // 10 = 65599, which the cap brings back to 65535; the largest product, about 67
            // million, fits in 32 bits.
            if (mean_only) {
                o = int(std::min<uint32_t>((uint32_t(s) * 41u) >> 10, 65535u));
                continue;
            }
            // Each gradient sums the differences across the centre over the three neighbouring
            // lines or columns.
            int gx = 0, gy = 0;
            for (int k = -1; k <= 1; ++k) {
                gx += lines(y + k)[x + 1] - lines(y + k)[x - 1];
                gy += lines(y + 1)[x + k] - lines(y - 1)[x + k];
            }
            o = model_sample(l[x], s, std::min(2 * (std::abs(gx) + std::abs(gy)), 65535), p);
        }
    }
    return out;
}

// Row by row, the same order as the model's output.
std::vector<int> read_plane(const test_image& im, int plane) {
    std::vector<int> out;
    for (int y = 0; y < im.height(); ++y) {
        for (int x = 0; x < im.width(); ++x) {
            out.push_back(im.at<uint16_t>(plane, x, y));
        }
    }
    return out;
}

// Each pair gives sharpness first; calc_alg_params takes denoise first. The zero entries switch
// off one step each.
const int k_levels[][2] = {{0, 10}, {14, 0}, {7, 12},
                           {3, 25}, {1, 1},  {9, 20}}; // sharpness, denoise

TEST(SharpnessAvx2, MatchesItsModelBitForBit) {
    SKIP_WITHOUT_AVX2();
    for (const fourcc f : {fourcc::Y16, fourcc::YUGp}) {
        for (const int w : {16, 17, 18, 23, 24, 31, 40}) {
            // Heights 1 to 3 have no line with two valid neighbours on both sides, so the whole
            // plane must come out as a copy.
            for (const int h : {1, 2, 3, 5, 9}) {
                test_image src(f, w, h);
                src.fill_random_samples(uint32_t(w * 31 + h));
                for (const auto& lv : k_levels) {
                    test_image dst(f, w, h);
                    run_avx2(dst, src, lv[0], lv[1]);
                    const auto p = sdd::calc_alg_params(lv[1], lv[0]);
                    // Builds a line accessor for one plane of the source; it reads the source
                    // while the test runs.
                    auto lines = [&](int plane) {
                        return [&src, plane](int y) {
                            return reinterpret_cast<const uint16_t*>(src.ptr(plane, 0, y));
                        };
                    };
                    ASSERT_EQ(read_plane(dst, 0), model_plane(w, h, 0, lines(0), p, false))
                        << img::fcc_to_string(f) << " " << w << "x" << h << " s" << lv[0] << " d"
                        << lv[1];
                    // Chroma planes are only averaged, and only when denoise is on; with denoise 0
                    // they leave the kernel unchanged.
                    if (f == fourcc::YUGp) {
                        for (const int plane : {1, 2}) {
                            const auto expected = lv[1] != 0
                                                      ? model_plane(w, h, 0, lines(plane), p, true)
                                                      : read_plane(src, plane);
                            ASSERT_EQ(read_plane(dst, plane), expected)
                                << "chroma plane " << plane << " " << w << "x" << h;
                        }
                    }
                }
            }
        }
    }
}

// Luma within one unit of the SSE4.1 kernel (fused against separate multiply-adds) and of the
// portable one (which truncates); chroma means 1025/1024 of theirs before the shift.
TEST(SharpnessAvx2, StaysCloseToTheOtherModules) {
    SKIP_WITHOUT_AVX2();
    for (const int w : {16, 33, 70}) {
        test_image src(fourcc::YUGp, w, 12);
        src.fill_random_samples(uint32_t(w));
        for (const auto& lv : k_levels) {
            test_image a(fourcc::YUGp, w, 12), s(fourcc::YUGp, w, 12), c(fourcc::YUGp, w, 12);
            run_avx2(a, src, lv[0], lv[1]);
            sd::get_sharpness_denoise_sse41(src.type(), src.type())(s.desc(), src.desc(), lv[0],
                                                                    lv[1]);
            sd::get_sharpness_denoise_c(src.type(), src.type())(c.desc(), src.desc(), lv[0], lv[1]);
            for (int y = 0; y < 12; ++y) {
                for (int x = 0; x < w; ++x) {
                    const int va = a.at<uint16_t>(0, x, y);
                    ASSERT_LE(std::abs(va - s.at<uint16_t>(0, x, y)), 1)
                        << x << "," << y << " w" << w;
                    ASSERT_LE(std::abs(va - c.at<uint16_t>(0, x, y)), 1)
                        << x << "," << y << " w" << w;
                    for (const int plane : {1, 2}) {
                        const int ca = a.at<uint16_t>(plane, x, y);
                        const int cs = s.at<uint16_t>(plane, x, y);
                        // The AVX2 mean may only be above the SSE4.1 one, by at most a thousandth
                        // plus one for the truncating shift.
                        ASSERT_GE(ca, cs) << "chroma " << x << "," << y;
                        ASSERT_LE(ca - cs, cs / 1000 + 1) << "chroma " << x << "," << y;
                    }
                }
            }
        }
    }
}

// With equal samples both gradients are 0, so sharpening adds nothing and the denoise blend pulls
// toward a mean equal to the centre, which rounds back to 12345.
TEST(SharpnessAvx2, FlatImagesStayFlat) {
    SKIP_WITHOUT_AVX2();
    for (const auto& lv :
         {std::array<int, 2>{0, 10}, std::array<int, 2>{14, 0}, std::array<int, 2>{14, 25}}) {
        test_image src(fourcc::Y16, 24, 8);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 24; ++x) {
                src.at<uint16_t>(0, x, y) = 12345;
            }
        }
        test_image dst(fourcc::Y16, 24, 8);
        run_avx2(dst, src, lv[0], lv[1]);
        EXPECT_EQ(dst.bytes(), src.bytes()) << "sharpness " << lv[0] << " denoise " << lv[1];
    }
}

// A vertical step from 1000 to 3000 with sharpness 14: the samples beside the edge overshoot
// away from their local mean, within 0 .. 65535.
TEST(SharpnessAvx2, StepEdgeOvershoots) {
    SKIP_WITHOUT_AVX2();
    test_image src(fourcc::Y16, 32, 8), dst(fourcc::Y16, 32, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 32; ++x) {
            src.at<uint16_t>(0, x, y) = x < 16 ? 1000 : 3000;
        }
    }
    run_avx2(dst, src, 14, 0);
    for (int y = 2; y < 6; ++y) {
        EXPECT_LT(dst.at<uint16_t>(0, 15, y), 1000) << y;
        EXPECT_GT(dst.at<uint16_t>(0, 16, y), 3000) << y;
        EXPECT_EQ(dst.at<uint16_t>(0, 8, y), 1000);
        EXPECT_EQ(dst.at<uint16_t>(0, 24, y), 3000);
    }
}

TEST(SharpnessAvx2, ChromaOfFullSamplesStaysFull) {
    SKIP_WITHOUT_AVX2();
    test_image src(fourcc::YUGp, 16, 6), dst(fourcc::YUGp, 16, 6);
    for (const int plane : {1, 2}) {
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 16; ++x) {
                src.at<uint16_t>(plane, x, y) = 65535;
            }
        }
    }
    // Denoise 1 sends chroma through the mean, whose 41/1024 factor would exceed 65535 without the
    // cap.
    run_avx2(dst, src, 0, 1);
    EXPECT_EQ(dst.bytes(1), src.bytes(1));
    EXPECT_EQ(dst.bytes(2), src.bytes(2));
}

// Slices with their flags give the image of the whole run, chroma included: the chroma mean
// reads across slice borders like the luma filter.
TEST(SharpnessAvx2, SlicedRunEqualsWholeRun) {
    SKIP_WITHOUT_AVX2();
    test_image src(fourcc::YUGp, 40, 24);
    src.fill_random_samples(5);
    for (const auto& lv : k_levels) {
        test_image whole(fourcc::YUGp, 40, 24), sliced(fourcc::YUGp, 40, 24);
        run_avx2(whole, src, lv[0], lv[1]);
        // Source and destination are cut at the same lines, so each destination slice pairs with
        // the source slice that covers it.
        const auto d = test_images::slice(sliced.desc(), 3);
        const auto s = test_images::slice(src.desc(), 3);
        const auto kernel = sharpness_avx2_getter(src.type(), src.type());
        for (std::size_t i = 0; i < d.size(); ++i) {
            kernel(d[i], s[i], lv[0], lv[1]);
        }
        for (const int plane : {0, 1, 2}) {
            EXPECT_EQ(sliced.bytes(plane), whole.bytes(plane))
                << "plane " << plane << " s" << lv[0] << " d" << lv[1];
        }
    }
}

// Refused cases: a width below 16, 8-bit formats, a format change and any difference between
// source and destination size.
TEST(SharpnessAvx2, GetterAcceptanceTable) {
    SKIP_WITHOUT_AVX2();
    struct getter_case {
        fourcc dst, src;
        int w, h, dw, dh;
        bool served;
    } cases[] = {
        {fourcc::Y16, fourcc::Y16, 16, 4, 16, 4, true},
        {fourcc::Y16, fourcc::Y16, 15, 4, 15, 4, false},
        {fourcc::YUGp, fourcc::YUGp, 640, 480, 640, 480, true},
        {fourcc::Y800, fourcc::Y800, 640, 480, 640, 480, false},
        {fourcc::YU8p, fourcc::YU8p, 640, 480, 640, 480, false},
        {fourcc::Y16, fourcc::YUGp, 640, 480, 640, 480, false},
        {fourcc::Y16, fourcc::Y16, 640, 480, 640, 478, false},
        {fourcc::Y16, fourcc::Y16, 640, 480, 642, 480, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sharpness_avx2_getter(img::make_img_type(c.dst, {c.dw, c.dh}),
                                        img::make_img_type(c.src, {c.w, c.h})) != nullptr,
                  c.served)
            << img::fcc_to_string(c.src) << " " << c.w << "x" << c.h;
    }
}

} // namespace
