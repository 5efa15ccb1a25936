// AVX2 tone mapping of 16-bit Bayer images: bit for bit against a scalar model of its
// arithmetic (luminance index (sum * 2730) >> 13, refined reciprocal estimate, fused stretch,
// rounding to nearest), the listed results, the bound against the portable kernel, scratch and
// the getter's rules.

#include "tests/img_filter/dll/kernel_library.h"

#include "img/img_helper.h"
#include "img_filter/tonemap/tonemapping.h"
#include "test_image.h"

#include <gtest/gtest.h>

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace {

using test_image = test_images::owned_image;
using img::fourcc;
using namespace kernel_library_test;
namespace tmap = img_filter::tonemapping;
namespace tmd = img_filter::tonemapping::detail;

tmd::kernel_func tonemap_avx2_getter(const img::img_type& t) {
    return avx2_library().list.get_tonemapping_function(t);
}

test_image bayer16(fourcc f, int w, int h, uint32_t seed) {
    test_image im(f, w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            im.at<uint16_t>(0, x, y) =
                static_cast<uint16_t>((x * 997 + y * 463) % 60000 + rng() % 5000);
        }
    }
    return im;
}

tmap::tonemapping_factors factors(float scale = 1.1f, float offset = -0.05f) {
    return {1.0f, 0.3f, 0.4f, 0.35f, scale, offset};
}

struct scratch {
    explicit scratch(const img::img_type& t, int64_t less = 0)
        : size(tmap::get_scratch_space_size(t) - less), mem(size) {}
    uint64_t size;
    std::vector<uint8_t> mem;
};

// The neighbour sum of column j of line y: the sample, its right neighbour (left one in the
// last column) and the next line's sample of the other colour (line h - 2 for the last line).
// "BG16" and "RG16" take that sample from odd columns on even lines, "BA16" and "GB16" on odd
// lines; the other lines from even columns.
int neighbour_sum(const test_image& im, int j, int y) {
    const int w = im.width();
    const int h = im.height();
    const auto s = [&](int x, int line) { return int(im.at<uint16_t>(0, x, line)); };
    const int next = y + 1 < h ? y + 1 : h - 2;
    const bool odd_first = im.type().type == fourcc::BG16 || im.type().type == fourcc::RG16;
    const bool from_odd = (y % 2 == 0) == odd_first;
    if (j == w - 1) {
        return s(j - 1, y) + s(j, y) + s(from_odd ? w - 1 : w - 2, next);
    }
    return s(j, y) + s(j + 1, y) + s(from_odd ? (j | 1) : ((j + 1) & ~1), next);
}

// The kernel's arithmetic for one sample.
int model_sample(int v, int sum, const float* table, float scale, float offset) {
    const uint32_t index = (uint32_t(sum) * 2730u) >> 13;
    const float x = float(v) * (1.0f / 65535.0f);
    const float d = x + table[index];
    float r = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(d)));
    r = (r + r) - r * (r * d);
    float y = std::fma(x * r, 65535.0f * scale, 65535.0f * offset);
    if (!(y > 0.0f)) {
        y = 0.0f;
    }
    return int(std::nearbyint(double(std::min(y, 65535.0f))));
}

std::vector<int> model_image(const test_image& before, const tmd::pow_lookup_table& t,
                             const tmap::tonemapping_factors& f) {
    std::vector<int> out;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            out.push_back(model_sample(before.at<uint16_t>(0, x, y), neighbour_sum(before, x, y),
                                       t.table, f.scale, f.offset));
        }
    }
    return out;
}

std::vector<int> read(const test_image& im) {
    std::vector<int> out;
    for (int y = 0; y < im.height(); ++y) {
        for (int x = 0; x < im.width(); ++x) {
            out.push_back(im.at<uint16_t>(0, x, y));
        }
    }
    return out;
}

TEST(TonemapAvx2, MatchesItsModelBitForBit) {
    SKIP_WITHOUT_AVX2();
    for (const fourcc f : {fourcc::BG16, fourcc::RG16, fourcc::BA16, fourcc::GB16}) {
        for (const auto& [w, h] : {std::pair{16, 2}, {17, 3}, {24, 4}, {25, 5}, {40, 6}, {63, 3}}) {
            test_image im = bayer16(f, w, h, uint32_t(w * h));
            const test_image before = im;
            auto table = std::make_unique<tmd::pow_lookup_table>();
            const auto fac = factors();
            scratch s(im.type());
            tonemap_avx2_getter(im.type())(im.desc(), fac, *table, s.mem.data(), s.size);
            ASSERT_TRUE(table->table_built) << "the kernel builds the power table";
            ASSERT_EQ(read(im), model_image(before, *table, fac))
                << img::fcc_to_string(f) << " " << w << "x" << h;
        }
    }
}

// Within 2 of the portable kernel: the index may differ by one and the portable kernel
// truncates where this one rounds.
TEST(TonemapAvx2, StaysCloseToThePortableKernel) {
    SKIP_WITHOUT_AVX2();
    test_image a = bayer16(fourcc::GB16, 70, 9, 3);
    test_image c = a;
    auto ta = std::make_unique<tmd::pow_lookup_table>();
    auto tc = std::make_unique<tmd::pow_lookup_table>();
    scratch sa(a.type()), sc(c.type());
    tonemap_avx2_getter(a.type())(a.desc(), factors(), *ta, sa.mem.data(), sa.size);
    tmd::apply_pix16_c_v0(c.desc(), factors(), *tc, sc.mem.data(), sc.size);
    const auto va = read(a), vc = read(c);
    for (std::size_t i = 0; i < va.size(); ++i) {
        ASSERT_LE(std::abs(va[i] - vc[i]), 2) << "sample " << i;
    }
}

TEST(TonemapAvx2, ListedResults) {
    SKIP_WITHOUT_AVX2();
    const auto fac = factors(1.0f, 0.0f);
    // Every sample 65535: the luminance index is 65519 everywhere.
    test_image full(fourcc::BG16, 16, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 16; ++x) {
            full.at<uint16_t>(0, x, y) = 65535;
        }
    }
    EXPECT_EQ((3u * 65535u * 2730u) >> 13, 65519u);
    auto table = std::make_unique<tmd::pow_lookup_table>();
    scratch s(full.type());
    tonemap_avx2_getter(full.type())(full.desc(), fac, *table, s.mem.data(), s.size);
    const int expected = model_sample(65535, 3 * 65535, table->table, 1.0f, 0.0f);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(full.at<uint16_t>(0, x, y), expected) << x << "," << y;
        }
    }
    EXPECT_EQ(expected, int(std::nearbyint(65535.0 / (1.0 + table->table[65519]))));

    // Scale and offset 0: every sample becomes 0.
    test_image im = bayer16(fourcc::RG16, 24, 4, 9);
    tonemap_avx2_getter(im.type())(im.desc(), factors(0.0f, 0.0f), *table,
                                   scratch(im.type()).mem.data(),
                                   tmap::get_scratch_space_size(im.type()));
    for (const int v : read(im)) {
        ASSERT_EQ(v, 0);
    }
}

TEST(TonemapAvx2, TooLittleScratchLeavesTheImage) {
    SKIP_WITHOUT_AVX2();
    test_image im = bayer16(fourcc::BA16, 32, 4, 1);
    const test_image before = im;
    auto table = std::make_unique<tmd::pow_lookup_table>();
    scratch s(im.type(), 1);
    tonemap_avx2_getter(im.type())(im.desc(), factors(), *table, s.mem.data(), s.size);
    EXPECT_EQ(im.bytes(), before.bytes());
}

TEST(TonemapAvx2, GetterAcceptanceTable) {
    SKIP_WITHOUT_AVX2();
    struct getter_case {
        fourcc f;
        int w, h;
        bool served;
    } cases[] = {
        {fourcc::BG16, 16, 2, true},     {fourcc::BG16, 15, 2, false},
        {fourcc::BG16, 16, 1, false},    {fourcc::BA16, 640, 480, true},
        {fourcc::GB16, 640, 480, true},  {fourcc::RG16, 17, 3, true},
        {fourcc::BA81, 640, 480, false}, {fourcc::Y16, 640, 480, false},
        {fourcc::BGf0, 640, 480, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tonemap_avx2_getter(img::make_img_type(c.f, {c.w, c.h})) != nullptr, c.served)
            << img::fcc_to_string(c.f) << " " << c.w << "x" << c.h;
    }
}

} // namespace
