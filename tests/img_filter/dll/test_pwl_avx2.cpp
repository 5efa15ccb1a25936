// AVX2 float-to-8-bit conversion: the listed results, bit for bit against the product rounded
// to nearest even, the overlapping last block and the getter's rules.

#include "tests/img_filter/dll/kernel_library.h"

#include "img/img_helper.h"
#include "img_filter/pwl/transform_pwl.h"
#include "test_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using test_image = test_images::owned_image;
using img::fourcc;
using namespace kernel_library_test;
namespace pwl = img_filter::transform::pwl;

pwl::fccfloat_to_fcc8_func pwl_avx2_getter(const img::img_type& dst, const img::img_type& src) {
    return avx2_library().list.get_transform_fccfloat_to_fcc8(dst, src);
}

// Converts one line of `w` samples (all equal to `value` unless `samples` is given).
std::vector<int> convert(const std::vector<float>& samples, float gain_db, fourcc sf = fourcc::MONf,
                         fourcc df = fourcc::Y800) {
    // The line is exactly as wide as the sample vector; every caller passes at least 32 samples,
    // the narrowest width the getter serves.
    const int w = int(samples.size());
    test_image src(sf, w, 1), dst(df, w, 1);
    // The source is a float format, so each sample takes four bytes copied as they are.
    std::memcpy(src.bytes().data(), samples.data(), samples.size() * sizeof(float));
    img::pwl_transform_params p;
    p.gain_db = gain_db;
    pwl_avx2_getter(dst.type(), src.type())(dst.desc(), src.desc(), p);
    // Y800 holds one byte per sample, so the first w bytes are the whole converted line.
    return std::vector<int>(dst.bytes().begin(), dst.bytes().begin() + w);
}

// At 0 dB the scale is 255: 0.5 gives 127.5, which rounds to the even 128, and 2.5/255 gives 2.5,
// which rounds to 2. Negative and NaN samples give 0, and large gains saturate at 255.
TEST(FloatTo8Avx2, ListedResults) {
    SKIP_WITHOUT_AVX2();
    struct row {
        float sample, gain_db;
        int expected;
    } rows[] = {
        {1.0f, 0.f, 255},       {0.5f, 0.f, 128},
        {0.0f, 0.f, 0},         {0.1f, 20.f, 255},
        {0.2f, 20.f, 255},      {1.0f, 120.f, 255},
        {-0.3f, 0.f, 0},        {std::numeric_limits<float>::quiet_NaN(), 0.f, 0},
        {2.5f / 255.f, 0.f, 2}, // the product rounds to the even neighbour
    };
    for (const auto& r : rows) {
        const auto out = convert(std::vector<float>(32, r.sample), r.gain_db);
        for (const int v : out) {
            ASSERT_EQ(v, r.expected) << r.sample << " at " << r.gain_db << " dB";
        }
    }
}

TEST(FloatTo8Avx2, MatchesTheRoundedProductForEveryWidth) {
    SKIP_WITHOUT_AVX2();
    std::mt19937 rng(4);
    for (const int w : {32, 33, 40, 63, 64, 100}) {
        std::vector<float> samples(w);
        for (auto& s : samples) {
            // Samples run from -0.1 to 1.299 in steps of 0.001, so negatives, the ordinary range
            // and saturation all occur.
            s = float(int(rng() % 1400) - 100) / 1000.0f;
        }
        for (const float gain : {0.f, 3.f, -6.f}) {
            // The reference takes its scale from the library's own function, so only the multiply
            // and rounding are checked.
            const float k = pwl::fccfloat_to_fcc8_scale(gain);
            const auto out = convert(samples, gain);
            for (int x = 0; x < w; ++x) {
                // The product is formed in float as the kernel does, negatives go to 0 first,
                // nearbyint in the default rounding mode rounds halves to even, and the result is
                // capped at 255.
                const double expected =
                    std::clamp(std::nearbyint(double(std::max(samples[x] * k, 0.0f))), 0.0, 255.0);
                ASSERT_EQ(out[x], int(expected)) << w << " " << x;
            }
        }
    }
}

// Refused cases: a float mosaic with another pattern's 8-bit format, a width below 32 and a 16-bit
// destination.
TEST(FloatTo8Avx2, GetterAcceptanceTable) {
    SKIP_WITHOUT_AVX2();
    struct getter_case {
        fourcc src, dst;
        int w;
        bool served;
    } cases[] = {
        {fourcc::BAf0, fourcc::GRBG, 32, true},  {fourcc::GBf0, fourcc::GBRG, 64, true},
        {fourcc::BGf0, fourcc::BA81, 64, true},  {fourcc::RGf0, fourcc::RGGB, 64, true},
        {fourcc::MONf, fourcc::Y800, 64, true},  {fourcc::RAWf, fourcc::RAW1, 64, true},
        {fourcc::RGf0, fourcc::BA81, 64, false}, {fourcc::MONf, fourcc::Y800, 31, false},
        {fourcc::MONf, fourcc::Y16, 64, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pwl_avx2_getter(img::make_img_type(c.dst, {c.w, 4}),
                                  img::make_img_type(c.src, {c.w, 4})) != nullptr,
                  c.served)
            << img::fcc_to_string(c.src) << " to " << img::fcc_to_string(c.dst) << " " << c.w;
    }
    // Matching formats and widths are not enough: source and destination heights must be equal
    // too.
    EXPECT_EQ(pwl_avx2_getter(img::make_img_type(fourcc::Y800, {64, 4}),
                              img::make_img_type(fourcc::MONf, {64, 5})),
              nullptr);
}

} // namespace
