// Tests of the auto algorithms' image sampling: grid, accepted codes, every sample layout and
// the corrections applied to the samples.

#include "auto_alg/image_sampling.h"
#include "test_image.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace auto_alg;
using namespace auto_alg::impl;
using test_image = test_images::owned_image;
using img::fourcc;

namespace {

std::unique_ptr<image_sampling_data> make_data() {
    return std::make_unique<image_sampling_data>();
}

// Cell colours at (x, y) of a Bayer image whose first line starts with `first` (one of the
// four patterns): returns 0 R, 1 green of the red line, 2 B, 3 green of the blue line.
int colour_at(const char* first, int x, int y) {
    // first-line colour order, e.g. "BG" means B G / G R
    const bool red_line_first = first[0] == 'R' || first[1] == 'R';
    // A line holds red exactly when its parity matches that of the first red line; e.g. for "BG",
    // red_line_first is false, so y = 0 (B G) is the blue line and y = 1 (G R) the red one.
    const bool on_red_line = ((y & 1) == 0) == red_line_first;
    // Layout of the first two lines for each pattern:
    //   BG: B G / G R   GB: G B / R G   GR: G R / B G   RG: R G / G B
    char l0[2], l1[2];
    const std::string p(first, 2);
    if (p == "BG") {
        l0[0] = 'B';
        l0[1] = 'G';
        l1[0] = 'G';
        l1[1] = 'R';
    } else if (p == "GB") {
        l0[0] = 'G';
        l0[1] = 'B';
        l1[0] = 'R';
        l1[1] = 'G';
    } else if (p == "GR") {
        l0[0] = 'G';
        l0[1] = 'R';
        l1[0] = 'B';
        l1[1] = 'G';
    } else {
        l0[0] = 'R';
        l0[1] = 'G';
        l1[0] = 'G';
        l1[1] = 'B';
    }
    // The colour is picked by line and column parity, so the pattern repeats every 2 x 2 pixels.
    const char col = ((y & 1) == 0) ? l0[x & 1] : l1[x & 1];
    if (col == 'R') {
        return 0;
    }
    if (col == 'B') {
        return 2;
    }
    // The two greens are told apart by their line: 1 for the green sharing a line with red, 3 for
    // the one sharing a line with blue; e.g. "BG" at (1, 0) gives 3 and at (0, 1) gives 1.
    return on_red_line ? 1 : 3;
}

// 8-bit values of the four cell colours used by the order tests.
constexpr uint8_t colour_value[4] = {200, 100, 50, 150};

} // namespace

// Image size, the expected sample step on each axis and the expected point count; zero steps and
// zero points mark images too small to sample.
struct grid_case {
    int w, h;
    int sx, sy;
    int points;
};

class SamplingGrid : public ::testing::TestWithParam<grid_case> {};

TEST_P(SamplingGrid, StepsAndPointCounts) {
    const grid_case c = GetParam();
    test_image im(fourcc::RGGB, c.w, c.h);
    const img::dim step = calc_image_sample_step_dim(im.desc());
    EXPECT_EQ(step.cx, c.sx);
    EXPECT_EQ(step.cy, c.sy);
    auto data = make_data();
    // The sampler reports success exactly for the sizes that give points, so the tiny images
    // expect false, and integer Bayer input fills the byte points.
    EXPECT_EQ(auto_sample_by_img(im.desc(), *data), c.points > 0);
    EXPECT_FALSE(data->is_float);
    EXPECT_EQ(data->points.cnt, c.points);
}

// The two large sizes give steps well above one, a side of 3 gives no step and no points, and 4 x
// 4 gives step 1 with four points.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SamplingGrid,
    ::testing::Values(grid_case{1920, 1080, 46, 34, 1271}, grid_case{640, 480, 15, 15, 1302},
                      grid_case{3, 100, 0, 0, 0}, grid_case{100, 3, 0, 0, 0},
                      grid_case{4, 4, 1, 1, 4},
                      // 79 x 59 cells would not fit: stops at capacity
                      grid_case{81, 61, 1, 1, auto_sample_points::max_points}));

// A float Bayer code fills points_float instead of points; this grid has more cells than the float
// buffer holds, so the count ends at its capacity.
TEST(Sampling, FloatPointsStopAtCapacity) {
    test_image im(fourcc::RGf0, 122, 92);
    auto data = make_data();
    ASSERT_TRUE(auto_sample_by_img(im.desc(), *data));
    EXPECT_TRUE(data->is_float);
    EXPECT_EQ(data->points_float.cnt,
              image_sampling_points_rgbf::max_points); // 60 x 45 cells on the grid
}

// A Bayer code and the two-letter first-line order handed to colour_at to paint a matching image.
struct order_case {
    fourcc fcc;
    const char* first;
};

class SamplingBayerOrder : public ::testing::TestWithParam<order_case> {};

TEST_P(SamplingBayerOrder, EveryPointHoldsRGBGWhateverTheParity) {
    const order_case c = GetParam();
    // 123 x 93 gives steps (3, 3): cells start at odd and even columns and lines.
    test_image im(c.fcc, 123, 93);
    for (int y = 0; y < 93; ++y) {
        for (int x = 0; x < 123; ++x) {
            // Each pixel gets the value of its cell colour, so a correctly placed sample reads R
            // 200, G0 100, B 50, G1 150 whether its cell starts on an odd or an even column and
            // line.
            im.set<uint8_t>(x, y, colour_value[colour_at(c.first, x, y)]);
        }
    }
    auto data = make_data();
    ASSERT_TRUE(auto_sample_by_img(im.desc(), *data));
    // Step 3 on 123 x 93 fits 40 x 30 cells.
    ASSERT_EQ(data->points.cnt, 40 * 30);
    for (int i = 0; i < data->points.cnt; ++i) {
        const by_sample_point& p = data->points.samples[i];
        ASSERT_EQ(p.r, 200) << i;
        ASSERT_EQ(p.g0, 100) << i;
        ASSERT_EQ(p.b, 50) << i;
        ASSERT_EQ(p.g1, 150) << i;
    }
}

// BA81 is painted with the B G / G R layout; each other code with the layout its name starts with.
INSTANTIATE_TEST_SUITE_P(Patterns, SamplingBayerOrder,
                         ::testing::Values(order_case{fourcc::BA81, "BG"},
                                           order_case{fourcc::GRBG, "GR"},
                                           order_case{fourcc::RGGB, "RG"},
                                           order_case{fourcc::GBRG, "GB"}));

// Deep and packed sources: the same colours written as 10-, 12- or 16-bit samples in each
// layout must give the same byte points (the upper 8 bits).
struct deep_case {
    fourcc fcc;
    // Sample depth, used to shift the 8-bit colour values up to full depth before writing.
    int bits;
    std::function<void(uint8_t* line, int x, uint16_t v)> write; // v has `bits` bits
};

namespace {

void put_le16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// One sample per two bytes, right-aligned in a little-endian 16-bit word.
void write_in16(uint8_t* line, int x, uint16_t v) {
    put_le16(line + 2 * x, v);
}

// Four 10-bit samples share a 5-byte group: bytes 0..3 hold the upper 8 bits of each, byte 4 holds
// the two low bits of sample k at bit 2k. E.g. x = 6 is k = 2 of group 1, its upper bits in byte 7
// and its low bits at bits 4..5 of byte 9.
void write_mipi10(uint8_t* line, int x, uint16_t v) {
    uint8_t* g = line + (x / 4) * 5;
    const int k = x % 4;
    g[k] = uint8_t(v >> 2);
    // Only this sample's two bits are cleared before or-ing, so the four neighbours can be written
    // in any order without losing each other's bits.
    g[4] = uint8_t((g[4] & ~(3 << (2 * k))) | ((v & 3) << (2 * k)));
}

// Two 12-bit samples share three bytes: the even sample's upper 8 bits go to byte 0, the odd one's
// to byte 2, and byte 1 holds the even sample's low nibble in bits 0..3 and the odd one's in bits
// 4..7.
void write_packed12(uint8_t* line, int x, uint16_t v) {
    uint8_t* p = line + (x / 2) * 3;
    if (x & 1) {
        p[2] = uint8_t(v >> 4);
        p[1] = uint8_t((p[1] & 0x0F) | ((v & 15) << 4));
    } else {
        p[0] = uint8_t(v >> 4);
        p[1] = uint8_t((p[1] & 0xF0) | (v & 15));
    }
}

// The same three-byte pairs as write_packed12, but both upper bytes come first (bytes 0 and 1) and
// byte 2 holds the low nibbles, the even sample's in bits 0..3.
void write_mipi12(uint8_t* line, int x, uint16_t v) {
    uint8_t* p = line + (x / 2) * 3;
    if (x & 1) {
        p[1] = uint8_t(v >> 4);
        p[2] = uint8_t((p[2] & 0x0F) | ((v & 15) << 4));
    } else {
        p[0] = uint8_t(v >> 4);
        p[2] = uint8_t((p[2] & 0xF0) | (v & 15));
    }
}

// Packs samples as a continuous little-endian bit stream without padding: bit i of sample x goes
// to bit (x * bits + i) % 8 of byte (x * bits + i) / 8. E.g. a 10-bit sample at x = 1 fills bits
// 2..7 of byte 1 and bits 0..3 of byte 2.
void write_stream(uint8_t* line, int x, uint16_t v, int bits) {
    const int64_t bit = int64_t(x) * bits;
    for (int i = 0; i < bits; ++i) {
        const int64_t b = bit + i;
        uint8_t& byte = line[b / 8];
        const int shift = int(b % 8);
        // Each bit is cleared and then set, so the parts of shared bytes written by the
        // neighbouring samples survive.
        byte = uint8_t((byte & ~(1 << shift)) | (((v >> i) & 1) << shift));
    }
}

} // namespace

class SamplingDeepFormats : public ::testing::TestWithParam<deep_case> {};

TEST_P(SamplingDeepFormats, ReduceToTheUpperEightBits) {
    const deep_case c = GetParam();
    const int w = 124, h = 8; // whole packing groups; step 3 starts cells at odd and even columns
    test_image im(c.fcc, w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The image is painted in the R G / G B layout that the expected r, g0, b and g1
            // values below assume.
            const uint16_t v8 = colour_value[colour_at("RG", x, y)];
            // low bits set to ones, so that a reader taking the wrong bits shows it
            const uint16_t v = uint16_t((v8 << (c.bits - 8)) | ((1 << (c.bits - 8)) - 1));
            // E.g. 200 at 10 bits is written as 200 << 2 | 3 = 803; the point must still read 200.
            c.write(im.line(y), x, v);
        }
    }
    auto data = make_data();
    ASSERT_TRUE(auto_sample_by_img(im.desc(), *data));
    ASSERT_EQ(data->points.cnt, 40 * 6);
    for (int i = 0; i < data->points.cnt; ++i) {
        const by_sample_point& p = data->points.samples[i];
        ASSERT_EQ(p.r, 200) << i;
        ASSERT_EQ(p.g0, 100) << i;
        ASSERT_EQ(p.b, 50) << i;
        ASSERT_EQ(p.g1, 150) << i;
    }
}

TEST_P(SamplingDeepFormats, PartialLastGroupIsNotReadPastTheImage) {
    // Width 125 (= 4k + 1) with step 3 samples the last column, whose packing group is cut off
    // by the line length; the buffer ends with the last line (the sanitizer build checks reads).
    const deep_case c = GetParam();
    test_image im(c.fcc, 125, 8);
    // All bytes are 0xFF and the values are not checked: the test only needs the sampler to reach
    // the cut-off last group, where a read past the line would show up.
    im.fill(0xFF);
    auto data = make_data();
    ASSERT_TRUE(auto_sample_by_img(im.desc(), *data));
    // The sampled last column adds one column of cells to the 40 of width 124.
    EXPECT_EQ(data->points.cnt, 41 * 6);
}

// Each code is paired with the writer of its layout; the codes ending in lowercase p use the
// unpadded bit stream.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SamplingDeepFormats,
    ::testing::Values(
        deep_case{fourcc::RG10, 10, write_in16}, deep_case{fourcc::RG12, 12, write_in16},
        deep_case{fourcc::RG16, 16, write_in16}, deep_case{fourcc::RGAP, 10, write_mipi10},
        deep_case{fourcc::RGCP, 12, write_packed12}, deep_case{fourcc::RGDP, 12, write_mipi12},
        deep_case{fourcc::RGAp, 10,
                  [](uint8_t* l, int x, uint16_t v) { write_stream(l, x, v, 10); }},
        deep_case{fourcc::RGCp, 12,
                  [](uint8_t* l, int x, uint16_t v) { write_stream(l, x, v, 12); }}));

TEST(Sampling, BgrPixelsGiveRGBG) {
    for (fourcc fcc : {fourcc::BGR3, fourcc::BGR4}) {
        // BGR3 holds 3 bytes per pixel, BGR4 holds 4; the fourth byte stays as the image was
        // created.
        const int bpp = fcc == fourcc::BGR3 ? 3 : 4;
        test_image im(fcc, 82, 62);
        for (int y = 0; y < 62; ++y) {
            for (int x = 0; x < 82; ++x) {
                uint8_t* px = im.line(y) + x * bpp;
                px[0] = 10; // B
                px[1] = 20; // G
                px[2] = 30; // R
            }
        }
        auto data = make_data();
        ASSERT_TRUE(auto_sample_by_img(im.desc(), *data));
        // steps (2, 2): columns 2..78 (x < 81), lines 2..60 (y < 62: BGR visits the last line)
        EXPECT_EQ(data->points.cnt, 40 * 30);
        const by_sample_point& p = data->points.samples[0];
        EXPECT_EQ(p.r, 30);
        EXPECT_EQ(p.g0, 20);
        EXPECT_EQ(p.b, 10);
        // Both green fields of a BGR point come from the single G byte.
        EXPECT_EQ(p.g1, 20);
    }
}

TEST(Sampling, FloatBayerAveragesTheGreens) {
    test_image im(fourcc::BGf0, 82, 62);
    for (int y = 0; y < 62; ++y) {
        for (int x = 0; x < 82; ++x) {
            const float v[4] = {0.8f, 0.4f, 0.1f, 0.2f}; // R, Gr, B, Gb
            // Each float pixel gets its colour's value under the B G / G R layout; the expected
            // green 0.3 is the mean of Gr 0.4 and Gb 0.2.
            im.set<float>(x, y, v[colour_at("BG", x, y)]);
        }
    }
    auto data = make_data();
    ASSERT_TRUE(auto_sample_by_img(im.desc(), *data));
    ASSERT_TRUE(data->is_float);
    // Sample 5 is arbitrary: every cell sees the same four values.
    const rgbf_sample_point& p = data->points_float.samples[5];
    EXPECT_FLOAT_EQ(p.r, 0.8f);
    EXPECT_FLOAT_EQ(p.g, 0.3f);
    EXPECT_FLOAT_EQ(p.b, 0.1f);
}

// Which codes the sampler takes, over every listed code: integer Bayer of any depth and packing
// and BGR24/BGRA32 as bytes; float Bayer and PWL only through the float path.
TEST(Sampling, AcceptedCodesOverTheWholeCodeList) {
    // Bayer codes are recognised by name prefix, and among them 32 bits per pixel marks the float
    // variants.
    for (const auto& info : img::detail::fourcc_table) {
        SCOPED_TRACE(std::string(info.name));
        const std::string name(info.name);
        const bool bayer_name = name.rfind("RGGB", 0) == 0 || name.rfind("GRBG", 0) == 0 ||
                                name.rfind("GBRG", 0) == 0 || name.rfind("BGGR", 0) == 0;
        const bool bayer_float = bayer_name && info.bits_per_pixel == 32;
        const bool bgr_bytes = info.fcc == fourcc::BGR3 || info.fcc == fourcc::BGR4;
        const bool pwl = name.rfind("PWL", 0) == 0;
        // The byte path takes integer Bayer and the two BGR codes; the general path also takes
        // float Bayer and PWL.
        EXPECT_EQ(can_auto_sample_by_imgu8(info.fcc), (bayer_name && !bayer_float) || bgr_bytes);
        EXPECT_EQ(can_auto_sample_by_img(info.fcc), bayer_name || bgr_bytes || pwl);
    }
}

TEST(Sampling, UnsupportedFormatsGiveNoPoints) {
    EXPECT_FALSE(can_auto_sample_by_img(fourcc::YUY2));
    EXPECT_FALSE(can_auto_sample_by_img(fourcc::Y800));
    EXPECT_TRUE(can_auto_sample_by_img(fourcc::PWL2));
    EXPECT_FALSE(can_auto_sample_by_imgu8(fourcc::PWL2));
    EXPECT_TRUE(can_auto_sample_by_imgu8(fourcc::BGR4));
    test_image im(fourcc::YUY2, 64, 64);
    auto data = make_data();
    // A code that neither path accepts makes sampling report failure.
    EXPECT_FALSE(auto_sample_by_img(im.desc(), *data));
}

// --- brightness -------------------------------------------------------------------------

namespace {

// Replaces the byte points with the given list and marks the record as byte data; nothing checks
// the capacity, so callers pass only a few points.
void set_points(image_sampling_data& d, std::initializer_list<by_sample_point> pts) {
    d.is_float = false;
    d.points.cnt = 0;
    for (const auto& p : pts) {
        d.points.samples[d.points.cnt++] = p;
    }
}

} // namespace

TEST(Brightness, FullWhitePointHasLuma254AndIsOverExposed) {
    auto d = make_data();
    set_points(*d, {{255, 255, 255, 255}, {0, 0, 0, 0}});
    const brightness_params b = calc_resulting_brightness_params(*d);
    // A full-white point counts as luma 254, not 255: averaged with a black point the brightness
    // is 254 / 255 / 2, and one over-exposed point of two gives 0.5.
    EXPECT_FLOAT_EQ(b.brightness, 254.f / 255.f / 2.f);
    EXPECT_FLOAT_EQ(b.over_exposed, 0.5f);
}

TEST(Brightness, NoPointsMeansNotMeasured) {
    auto d = make_data();
    set_points(*d, {});
    const brightness_params b = calc_resulting_brightness_params(*d);
    // With no points both results are -1, outside the 0..1 range of a measured value.
    EXPECT_EQ(b.brightness, -1.f);
    EXPECT_EQ(b.over_exposed, -1.f);
}

TEST(Brightness, FloatPointsUseTheLumaWeights) {
    auto d = make_data();
    d->is_float = true;
    d->points_float.cnt = 2;
    d->points_float.samples[0] = {1.f, 1.f, 1.f};
    d->points_float.samples[1] = {0.5f, 0.f, 0.f};
    const brightness_params b = calc_resulting_brightness_params(*d);
    // Red weighs 0.299 in the luma: the second point adds 0.299 * 0.5 to the first point's 1, and
    // the white point alone is over-exposed.
    EXPECT_NEAR(b.brightness, (1.f + 0.299f * 0.5f) / 2.f, 1e-6);
    EXPECT_FLOAT_EQ(b.over_exposed, 0.5f);
}

// A mono code, a writer storing grey 200 in that code's layout with the low bits set, and the
// expected brightness.
struct mono_case {
    fourcc fcc;
    std::function<void(test_image&, int, int)> write; // writes the value 200 (as 8 bits) at (x, y)
    float brightness;
};

TEST(Brightness, MonoFormats) {
    const mono_case cases[] = {
        {fourcc::Y800, [](test_image& im, int x, int y) { im.set<uint8_t>(x, y, 200); },
         200.f / 255.f},
        {fourcc::Y16, [](test_image& im, int x, int y) { im.set<uint16_t>(x, y, 200 << 8 | 0xFF); },
         200.f / 255.f},
        {fourcc::Y10, [](test_image& im, int x, int y) { im.set<uint16_t>(x, y, 200 << 2 | 3); },
         200.f / 255.f},
        {fourcc::Y12, [](test_image& im, int x, int y) { im.set<uint16_t>(x, y, 200 << 4 | 15); },
         200.f / 255.f},
        {fourcc::Y12P,
         [](test_image& im, int x, int y) { write_packed12(im.line(y), x, 200 << 4 | 15); },
         200.f / 255.f},
        {fourcc::Y10p,
         [](test_image& im, int x, int y) { write_stream(im.line(y), x, 200 << 2 | 3, 10); },
         200.f / 255.f},
    };
    for (const mono_case& c : cases) {
        test_image im(c.fcc, 100, 63);
        for (int y = 0; y < 63; ++y) {
            for (int x = 0; x < 100; ++x) {
                c.write(im, x, y);
            }
        }
        // Each layout must reduce to its upper 8 bits, so every case reads 200 / 255 with no pixel
        // over-exposed despite the set low bits.
        const brightness_params b = auto_sample_mono_img(im.desc());
        EXPECT_NEAR(b.brightness, c.brightness, 1e-6) << img::to_uint(c.fcc);
        EXPECT_EQ(b.over_exposed, 0.f);
    }
}

TEST(Brightness, MonoSpecialCases) {
    test_image monf(fourcc::MONf, 64, 64);
    const brightness_params f = auto_sample_mono_img(monf.desc());
    // The float mono code reports 0.5 and no over-exposure on this image.
    EXPECT_EQ(f.brightness, 0.5f);
    EXPECT_EQ(f.over_exposed, 0.f);

    test_image tiny(fourcc::Y800, 3, 64);
    // A 3-pixel-wide image is too narrow to sample and reads -1, like the tiny sizes of the grid
    // tests.
    EXPECT_EQ(auto_sample_mono_img(tiny.desc()).brightness, -1.f);

    test_image other(fourcc::RGGB, 64, 64);
    // A Bayer code is refused by the mono sampler and also reads -1.
    EXPECT_EQ(auto_sample_mono_img(other.desc()).brightness, -1.f);

    test_image bright(fourcc::Y800, 64, 64);
    bright.fill(240);
    const brightness_params b = auto_sample_mono_img(bright.desc());
    // 240 in every pixel makes the whole image count as over-exposed.
    EXPECT_FLOAT_EQ(b.over_exposed, 1.f);
}

// --- matrix and gains on the points -----------------------------------------------------

TEST(SamplePointCorrections, IdentityMatrixStillAveragesTheGreens) {
    auto d = make_data();
    set_points(*d, {{10, 100, 30, 101}});
    color_matrix_params m;
    for (int i = 0; i < 9; ++i) {
        // i % 4 == 0 picks indices 0, 4 and 8, the diagonal of a row-major 3 x 3 matrix.
        m.color_matrix[i] = (i % 4 == 0) ? 1.f : 0.f;
    }
    m.use_color_matrix = false;
    apply_software_clrmtx_to_sampling_data(*d, m);
    EXPECT_EQ(d->points.samples[0].g1, 101); // ignored while not in use

    m.use_color_matrix = true;
    apply_software_clrmtx_to_sampling_data(*d, m);
    const by_sample_point& p = d->points.samples[0];
    EXPECT_EQ(p.r, 10);
    EXPECT_EQ(p.g0, 100);
    EXPECT_EQ(p.b, 30);
    // Even the identity matrix replaces g1 by the green result used for g0, so 101 becomes 100.
    EXPECT_EQ(p.g1, 100);
}

TEST(SamplePointCorrections, MatrixRoundsHalfAwayAndClamps) {
    auto d = make_data();
    set_points(*d, {{100, 50, 20, 50}});
    color_matrix_params m; // default: 90/64 on the diagonal, -13/64 elsewhere
    m.use_color_matrix = true;
    apply_software_clrmtx_to_sampling_data(*d, m);
    const by_sample_point& p = d->points.samples[0];
    // R: 1.40625*100 - 0.203125*(50 + 20) = 126.40625 -> 126
    EXPECT_EQ(p.r, 126);
    // G: 1.40625*50 - 0.203125*120 = 45.9375 -> 46
    EXPECT_EQ(p.g0, 46);
    // B: 1.40625*20 - 0.203125*150 = -2.34375 -> 0
    EXPECT_EQ(p.b, 0);
    // g1 takes the same result as g0.
    EXPECT_EQ(p.g1, 46);

    // Only the third diagonal entry differs, halving blue, so 5 * 0.5 = 2.5 shows the rounding
    // direction.
    img::color_matrix_float half{{1.f, 0, 0, 0, 1.f, 0, 0, 0, 0.5f}};
    const img::pixel_type::B8G8R8 px = apply_color_matrix_c(img::pixel_type::B8G8R8{5, 7, 9}, half);
    EXPECT_EQ(px.b, 3); // 2.5 rounds away from zero
    EXPECT_EQ(px.g, 7);
    EXPECT_EQ(px.r, 9);
}

TEST(SamplePointCorrections, ByteGains) {
    auto d = make_data();
    set_points(*d, {{200, 100, 40, 101}});
    apply_software_wb_to_sampling_data(*d, {1.f, 1.f, 1.f});
    EXPECT_EQ(d->points.samples[0].g1, 101); // all gains 1: untouched

    apply_software_wb_to_sampling_data(*d, {1.5f, 1.f, 0.5f});
    const by_sample_point& p = d->points.samples[0];
    // 200 * 1.5 = 300 clamps to 255 and 40 * 0.5 = 20.
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g0, 100);
    // With gains other than all ones, g1 is rewritten to match g0, 101 becoming 100 although the
    // green gain is 1.
    EXPECT_EQ(p.g1, 100);
    EXPECT_EQ(p.b, 20);
}

TEST(SamplePointCorrections, CombinedStepMatchesTheTwoSteps) {
    auto a = make_data();
    auto b = make_data();
    for (int i = 0; i < 300; ++i) {
        // The byte wrap of i * 7, i * 3 and so on spreads 300 varied points over the whole 0..255
        // range.
        const by_sample_point p{uint8_t(i * 7), uint8_t(i * 3), uint8_t(i * 11), uint8_t(i * 5)};
        a->points.samples[i] = p;
        b->points.samples[i] = p;
    }
    a->points.cnt = b->points.cnt = 300;
    color_matrix_params m;
    m.use_color_matrix = true;
    const wb_channel_factors wb{1.3f, 0.9f, 2.1f};
    // The combined call must match the matrix first and the gains second, point by point.
    apply_software_params_to_sampling_data(*a, wb, m);
    apply_software_clrmtx_to_sampling_data(*b, m);
    apply_software_wb_to_sampling_data(*b, wb);
    for (int i = 0; i < 300; ++i) {
        const by_sample_point& pa = a->points.samples[i];
        const by_sample_point& pb = b->points.samples[i];
        ASSERT_EQ(pa.r, pb.r);
        ASSERT_EQ(pa.g0, pb.g0);
        ASSERT_EQ(pa.b, pb.b);
        ASSERT_EQ(pa.g1, pb.g1);
    }
}

TEST(SamplePointCorrections, FloatPointsClampToOne) {
    auto d = make_data();
    d->is_float = true;
    d->points_float.cnt = 1;
    d->points_float.samples[0] = {0.6f, 0.5f, 0.2f};
    // 0.6 * 2 = 1.2 clips to 1, green stays 0.5 and 0.2 * 0.5 = 0.1.
    apply_software_wb_to_sampling_data(*d, {2.f, 1.f, 0.5f});
    EXPECT_FLOAT_EQ(d->points_float.samples[0].r, 1.f);
    EXPECT_FLOAT_EQ(d->points_float.samples[0].g, 0.5f);
    EXPECT_FLOAT_EQ(d->points_float.samples[0].b, 0.1f);
    // Each channel is clamped into 0..1 on its own.
    const img::pixel_type::RGBf c = clip_RGBf_pixel_to_range({-0.5f, 0.5f, 2.f});
    EXPECT_EQ(c.r, 0.f);
    EXPECT_EQ(c.g, 0.5f);
    EXPECT_EQ(c.b, 1.f);
}

// --- PWL sources --------------------------------------------------------------------------

#include "img_filter/pwl/transform_pwl.h"

TEST(SamplingPwl, DecompandedPointsForEveryLayout) {
    // codes per RGGB position: R 3000, Gr 2000, Gb 2200, B 1000
    const int codes[4] = {3000, 2000, 1000, 2200}; // R, Gr, B, Gb
    for (fourcc fcc : {fourcc::PWL1, fourcc::PWL2, fourcc::PWL3}) {
        test_image im(fcc, 124, 62);
        for (int y = 0; y < 62; ++y) {
            for (int x = 0; x < 124; ++x) {
                const uint16_t c = uint16_t(codes[colour_at("RG", x, y)]);
                // PWL2 stores the code right-aligned in 16 bits, PWL3 left-aligned (shifted up 4),
                // and PWL1 in the 12-bit MIPI pair layout.
                if (fcc == fourcc::PWL2) {
                    im.set<uint16_t>(x, y, c);
                } else if (fcc == fourcc::PWL3) {
                    im.set<uint16_t>(x, y, uint16_t(c << 4));
                } else {
                    write_mipi12(im.line(y), x, c);
                }
            }
        }
        auto data = make_data();
        ASSERT_TRUE(auto_sample_by_img(im.desc(), *data)) << img::to_uint(fcc);
        ASSERT_TRUE(data->is_float);
        // The expected green is the mean of the two decompanded greens, not the decompanding of
        // their mean.
        const rgbf_sample_point& p = data->points_float.samples[7];
        using transform_pwl_internal::transform_pwl_to_float_single_value;
        EXPECT_FLOAT_EQ(p.r, transform_pwl_to_float_single_value(3000));
        EXPECT_FLOAT_EQ(p.g, (transform_pwl_to_float_single_value(2000) +
                              transform_pwl_to_float_single_value(2200)) *
                                 0.5f);
        EXPECT_FLOAT_EQ(p.b, transform_pwl_to_float_single_value(1000));
    }
}

TEST(SamplingPwl, OddWidthIsNotReadPastTheImage) {
    test_image im(fourcc::PWL1, 125, 8); // the last pair is cut off by the line length
    im.fill(0xFF);
    auto data = make_data();
    ASSERT_TRUE(auto_sample_by_img(im.desc(), *data));
    // As for the deep formats at width 125, the sampled last column gives 41 x 6 points.
    EXPECT_EQ(data->points_float.cnt, 41 * 6);
}
