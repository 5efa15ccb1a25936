// Edge-directed demosaic: portable and SSE4.1 kernels against a reference written from the
// interpolation rules, the listed pixel cases, slicing, orientation and the getters.

#include "img_filter/demosaic_edge/by_edge.h"
#include "img_filter/demosaic_edge/by_pattern.h"
#include "img_pipe/img/img_helper.h"
#include "tests/img_filter/demosaic_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace demosaic_test;
using img::fourcc;
using img_filter::transform::by_edge::options;
using img_filter::transform::by_edge::transform_function;

bool have_sse41()
{
    return __builtin_cpu_supports("sse4.1");
}

// ---------------------------------------------------------------------------------------------
// Reference

enum colour { B = 0, G = 1, R = 2 };

// Colour of column x in a line whose first two samples have pattern p (0 BG, 1 GB, 2 GR, 3 RG).
colour colour_at(int p, int x)
{
    static const colour table[4][2] = {{B, G}, {G, B}, {G, R}, {R, G}};
    return table[p][x & 1];
}

struct ref_config {
    bool rounding = false; // SSE4.1 rules: rounding averages, nested four-sample means
    bool use_matrix = false;
    bool smoothing = false;
    int16_t k[9] = {64, 0, 0, 0, 64, 0, 0, 0, 64};
};

int mean2(const ref_config& c, int p, int q)
{
    return c.rounding ? (p + q + 1) >> 1 : (p + q) >> 1;
}

int mean4(const ref_config& c, int p, int q, int r, int s)
{
    return c.rounding ? mean2(c, mean2(c, p, q), mean2(c, r, s)) : (p + q + r + s) >> 2;
}

// Output bytes B, G, R of column x; pc is the pattern of line c, pab that of lines a and b.
std::array<int, 3> ref_pixel(const ref_config& cfg, const uint8_t* a, const uint8_t* c, const uint8_t* b, int pc,
                             int pab, int x)
{
    int v[3] = {0, 0, 0};
    const colour own = colour_at(pc, x);
    if (own == G) {
        v[G] = c[x];
        if (cfg.smoothing && std::abs(a[x - 1] - a[x + 1]) <= 6 && std::abs(a[x - 1] - b[x - 1]) <= 6) {
            v[G] = cfg.rounding ? mean2(cfg, c[x], mean4(cfg, a[x - 1], a[x + 1], b[x - 1], b[x + 1]))
                                : (a[x - 1] + a[x + 1] + b[x - 1] + b[x + 1] + 4 * c[x]) >> 3;
        }
        v[colour_at(pc, x + 1)] = mean2(cfg, c[x - 1], c[x + 1]);
        v[colour_at(pab, x)] = mean2(cfg, a[x], b[x]);
    } else {
        v[own] = c[x];
        const int gh = std::abs(c[x - 1] - c[x + 1]);
        const int gv = std::abs(a[x] - b[x]);
        if (gh < gv) {
            v[G] = mean2(cfg, c[x - 1], c[x + 1]);
        } else if (gv < gh) {
            v[G] = mean2(cfg, a[x], b[x]);
        } else {
            v[G] = mean4(cfg, c[x - 1], c[x + 1], a[x], b[x]);
        }
        v[colour_at(pab, x + 1)] = mean4(cfg, a[x - 1], a[x + 1], b[x - 1], b[x + 1]);
    }
    if (cfg.use_matrix) {
        const int in[3] = {v[R], v[G], v[B]};
        int out[3];
        for (int row = 0; row < 3; ++row) {
            long long s = 0;
            for (int j = 0; j < 3; ++j) {
                s += (long long)cfg.k[3 * row + j] * in[j];
            }
            out[row] = int(std::clamp<long long>(s / 64, 0, 255));
        }
        return {out[2], out[1], out[0]};
    }
    return {v[B], v[G], v[R]};
}

// Whole-slice reference: output line y (in memory order) of `bpp` bytes a pixel.
std::vector<uint8_t> ref_image(const ref_config& cfg, const plane_buffer& src, int w, int h, int y0, uint32_t flags,
                               fourcc type, int bpp, bool flip)
{
    const int p0 = static_cast<int>(img_filter::transform::by_pattern_from_fourcc(type));
    const int p1 = p0 ^ 2;
    std::vector<uint8_t> out(std::size_t(w) * h * bpp);
    auto line = [&](int y) { return src.line(y0 + y); };
    for (int y = 0; y < h; ++y) {
        const uint8_t* a = y > 0 ? line(y - 1) : ((flags & 1) ? line(-1) : line(1));
        const uint8_t* b = y < h - 1 ? line(y + 1) : ((flags & 2) ? line(h) : line(h - 2));
        const uint8_t* c = line(y);
        const int pc = (y & 1) ? p1 : p0;
        const int pab = pc ^ 2;
        uint8_t* o = out.data() + std::size_t(flip ? h - 1 - y : y) * w * bpp;
        for (int x = 1; x < w - 1; ++x) {
            const auto px = ref_pixel(cfg, a, c, b, pc, pab, x);
            for (int ch = 0; ch < 3; ++ch) {
                o[x * bpp + ch] = uint8_t(px[ch]);
            }
            if (bpp == 4) {
                o[x * bpp + 3] = 255;
            }
        }
        std::memcpy(o, o + bpp, bpp);
        std::memcpy(o + (w - 1) * bpp, o + (w - 2) * bpp, bpp);
    }
    return out;
}

std::vector<uint8_t> gather(const plane_buffer& dst, int w, int h, int bpp)
{
    std::vector<uint8_t> out(std::size_t(w) * h * bpp);
    for (int y = 0; y < h; ++y) {
        std::memcpy(out.data() + std::size_t(y) * w * bpp, dst.line(y), std::size_t(w) * bpp);
    }
    return out;
}

struct option_case {
    const char* name;
    bool use_matrix;
    bool smoothing;
    int16_t k[9];
};

const option_case k_option_cases[] = {
    {"plain", false, false, {0}},
    {"smoothing", false, true, {0}},
    {"matrix", true, false, {96, -16, -16, -20, 100, -16, 3, -40, 101}},
    {"matrix+smoothing", true, true, {70, -3, -3, -10, 80, -6, -1, -12, 77}},
    // Coefficients far beyond 16-bit sums: the result must clamp, never wrap.
    {"large matrix", true, false, {256, 256, 0, -64, 256, -64, 32767, -32768, 256}},
};

options make_options(const option_case& oc)
{
    options o{};
    std::copy(std::begin(oc.k), std::end(oc.k), o.color_matrix);
    o.use_color_matrix = oc.use_matrix;
    o.use_green_smoothing = oc.smoothing;
    return o;
}

ref_config make_config(const option_case& oc, bool rounding)
{
    ref_config c;
    c.rounding = rounding;
    c.use_matrix = oc.use_matrix;
    c.smoothing = oc.smoothing;
    std::copy(std::begin(oc.k), std::end(oc.k), c.k);
    return c;
}

const fourcc k_sources[] = {fourcc::BA81, fourcc::GBRG, fourcc::GRBG, fourcc::RGGB};

struct size_case {
    int w, h;
};

using getter_fn = transform_function (*)(img::img_type, img::img_type);

// Converts a w x h image with exact-size buffers and compares with the reference, for every
// source order, both outputs, every option case and both orientations.
void check_against_reference(getter_fn getter, bool rounding, const std::vector<size_case>& sizes)
{
    for (const auto sz : sizes) {
        for (const fourcc src_type : k_sources) {
            for (const fourcc dst_type : {fourcc::BGR3, fourcc::BGR4}) {
                const int bpp = dst_type == fourcc::BGR4 ? 4 : 3;
                const transform_function kernel =
                    getter(img::make_img_type(dst_type, {sz.w, sz.h}), img::make_img_type(src_type, {sz.w, sz.h}));
                ASSERT_NE(kernel, nullptr) << sz.w << "x" << sz.h;
                plane_buffer src(sz.w, sz.h);
                fill_bayer8(src, sz.w, sz.h, uint32_t(sz.w * 31 + sz.h + int(src_type)));
                for (const auto& oc : k_option_cases) {
                    for (const bool flip : {false, true}) {
                        plane_buffer dst(sz.w * bpp, sz.h);
                        const auto s = make_desc(src_type, sz.w, sz.h, src.data(), src.pitch());
                        const auto d = make_desc(dst_type, sz.w, sz.h, dst.data(), dst.pitch(), flip ? 0u : 4u);
                        kernel(d, s, make_options(oc));
                        const auto expected =
                            ref_image(make_config(oc, rounding), src, sz.w, sz.h, 0, 0, src_type, bpp, flip);
                        ASSERT_EQ(gather(dst, sz.w, sz.h, bpp), expected)
                            << img::fcc_to_string(src_type) << " to " << img::fcc_to_string(dst_type) << " "
                            << sz.w << "x" << sz.h << " " << oc.name << (flip ? " flipped" : "");
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Whole images against the reference

TEST(DemosaicEdge, PortableMatchesReferenceByteForByte)
{
    check_against_reference(&img_filter::transform::by_edge::get_transform_by8_to_dst_c, false,
                            {{4, 2}, {4, 4}, {6, 2}, {6, 4}, {8, 6}, {18, 4}, {20, 8}, {34, 10}, {66, 6}});
}

TEST(DemosaicEdge, Sse41MatchesRoundingReferenceByteForByte)
{
    if (!have_sse41()) {
        GTEST_SKIP() << "no SSE4.1";
    }
    check_against_reference(&img_filter::transform::by_edge::get_transform_by8_to_dst_sse41, true,
                            {{18, 2}, {18, 4}, {20, 4}, {22, 6}, {32, 4}, {34, 8}, {36, 2}, {48, 4}, {50, 6},
                             {64, 4}, {98, 10}});
}

// Without the colour matrix every SSE4.1 byte equals the portable byte or exceeds it by 1.
TEST(DemosaicEdge, Sse41IsPortableOrOneMore)
{
    if (!have_sse41()) {
        GTEST_SKIP() << "no SSE4.1";
    }
    for (const int w : {18, 20, 34, 40, 100}) {
        const int h = 8;
        for (const bool smoothing : {false, true}) {
            plane_buffer src(w, h);
            fill_bayer8(src, w, h, uint32_t(w + smoothing));
            plane_buffer out_c(w * 4, h), out_s(w * 4, h);
            const auto s = make_desc(fourcc::GRBG, w, h, src.data(), src.pitch());
            options o{};
            o.use_green_smoothing = smoothing;
            const auto t_dst = img::make_img_type(fourcc::BGR4, {w, h});
            const auto t_src = img::make_img_type(fourcc::GRBG, {w, h});
            img_filter::transform::by_edge::get_transform_by8_to_dst_c(t_dst, t_src)(
                make_desc(fourcc::BGR4, w, h, out_c.data(), out_c.pitch(), 4), s, o);
            img_filter::transform::by_edge::get_transform_by8_to_dst_sse41(t_dst, t_src)(
                make_desc(fourcc::BGR4, w, h, out_s.data(), out_s.pitch(), 4), s, o);
            const auto c = gather(out_c, w, h, 4);
            const auto v = gather(out_s, w, h, 4);
            for (std::size_t i = 0; i < c.size(); ++i) {
                ASSERT_TRUE(v[i] == c[i] || v[i] == c[i] + 1) << "width " << w << " byte " << i;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Listed pixel cases, through the kernels

// A 20 x 4 "BA81" image, zero but for the samples set by the test; line 2 is a BG line whose
// neighbours are lines 1 and 3. Returns B, G, R of output pixel (x, 2).
struct probe {
    plane_buffer src{20, 4};
    probe() { std::memset(src.data(), 0, 80); }
    uint8_t* a() { return src.line(1); }
    uint8_t* c() { return src.line(2); }
    uint8_t* b() { return src.line(3); }
    std::array<int, 3> run(getter_fn getter, int x, const options& o = options{}, fourcc type = fourcc::BA81)
    {
        plane_buffer dst(20 * 3, 4);
        const auto kernel =
            getter(img::make_img_type(fourcc::BGR3, {20, 4}), img::make_img_type(type, {20, 4}));
        kernel(make_desc(fourcc::BGR3, 20, 4, dst.data(), dst.pitch(), 4), make_desc(type, 20, 4, src.data(), 20),
               o);
        const uint8_t* p = dst.line(2) + 3 * x;
        return {p[0], p[1], p[2]};
    }
};

std::vector<std::pair<std::string, getter_fn>> both_getters()
{
    std::vector<std::pair<std::string, getter_fn>> g{{"portable", &img_filter::transform::by_edge::get_transform_by8_to_dst_c}};
    if (have_sse41()) {
        g.emplace_back("sse41", &img_filter::transform::by_edge::get_transform_by8_to_dst_sse41);
    }
    return g;
}

TEST(DemosaicEdge, GreenAtBlueSiteFollowsTheSmallerGradient)
{
    struct gradient_case {
        int left, right, up, down;
        int portable, sse41;
    } cases[] = {
        {0, 1, 0, 1, 0, 1},       // equal gradients: mean of all four
        {10, 12, 40, 100, 11, 11}, // horizontal pair
        {10, 12, 40, 41, 40, 41},  // vertical pair
        {10, 13, 0, 40, 11, 12},   // horizontal, rounding differs
    };
    for (const auto& [name, getter] : both_getters()) {
        for (const auto& gc : cases) {
            probe pr;
            const int x = 6; // even column of a BG line: blue site
            pr.c()[x - 1] = uint8_t(gc.left);
            pr.c()[x + 1] = uint8_t(gc.right);
            pr.a()[x] = uint8_t(gc.up);
            pr.b()[x] = uint8_t(gc.down);
            const auto px = pr.run(getter, x);
            EXPECT_EQ(px[1], name == "portable" ? gc.portable : gc.sse41)
                << name << " " << gc.left << "," << gc.right << "," << gc.up << "," << gc.down;
        }
    }
}

TEST(DemosaicEdge, TruncationOfTheOtherColours)
{
    probe pr;
    // Green site at column 7 of a BG line: blue from the horizontal pair 1 and 2.
    pr.c()[6] = 1;
    pr.c()[8] = 2;
    EXPECT_EQ(pr.run(&img_filter::transform::by_edge::get_transform_by8_to_dst_c, 7)[0], 1);
    if (have_sse41()) {
        EXPECT_EQ(pr.run(&img_filter::transform::by_edge::get_transform_by8_to_dst_sse41, 7)[0], 2);
    }
    // Blue site at column 10: red from the diagonals 1, 0, 0, 0.
    probe pd;
    pd.a()[9] = 1;
    EXPECT_EQ(pd.run(&img_filter::transform::by_edge::get_transform_by8_to_dst_c, 10)[2], 0);
    if (have_sse41()) {
        EXPECT_EQ(pd.run(&img_filter::transform::by_edge::get_transform_by8_to_dst_sse41, 10)[2], 1);
    }
}

TEST(DemosaicEdge, GreenSmoothingLimitIsSix)
{
    struct smooth_case {
        int centre, ul, ur, ll, lr;
        int portable, sse41;
    } cases[] = {
        {50, 56, 50, 50, 62, 52, 53},    // both differences within 6
        {50, 57, 50, 50, 62, 50, 50},    // upper-left differs by 7: no smoothing
        {50, 50, 50, 50, 255, 75, 76},   // lower-right only summed, never tested
        {100, 103, 103, 103, 103, 101, 102},
        {80, 100, 106, 94, 100, 80 + 0, 90}, // portable: (400 + 320) >> 3 = 90
        {80, 100, 107, 94, 100, 80, 80},
        {80, 100, 106, 93, 100, 80, 80},
        {100, 100, 100, 100, 255, 119, 120},
    };
    cases[4].portable = 90;
    for (const auto& [name, getter] : both_getters()) {
        for (const auto& sc : cases) {
            probe pr;
            const int x = 7; // odd column of a BG line: green site
            pr.c()[x] = uint8_t(sc.centre);
            pr.a()[x - 1] = uint8_t(sc.ul);
            pr.a()[x + 1] = uint8_t(sc.ur);
            pr.b()[x - 1] = uint8_t(sc.ll);
            pr.b()[x + 1] = uint8_t(sc.lr);
            options o{};
            o.use_green_smoothing = true;
            EXPECT_EQ(pr.run(getter, x, o)[1], name == "portable" ? sc.portable : sc.sse41)
                << name << " centre " << sc.centre << " ul " << sc.ul;
            o.use_green_smoothing = false;
            EXPECT_EQ(pr.run(getter, x, o)[1], sc.centre) << name;
        }
    }
}

TEST(DemosaicEdge, ColourMatrixDividesTowardZeroAndClamps)
{
    struct matrix_case {
        int16_t row[3];
        int red; // sample at a red site, green and blue 0
        int expected;
    } cases[] = {
        {{96, -16, -16}, 255, 255},  // 382 clamped
        {{1, 0, 0}, 127, 1},         // sum 127
        {{-1, 0, 0}, 63, 0},         // sum -63
        {{-64, 0, 0}, 255, 0},       // very negative
        {{64, 0, 0}, 255, 255},      // sum 16320
        {{65, 0, 0}, 251, 254},      // sum 16315
        {{256, 0, 0}, 255, 255},     // beyond 16-bit sums: clamps, no wrap
        {{32767, 0, 0}, 255, 255},
        {{-32768, 0, 0}, 255, 0},
    };
    for (const auto& [name, getter] : both_getters()) {
        for (const auto& mc : cases) {
            probe pr;
            const int x = 6;
            // "RGGB": line 2 is an RG line, column 6 a red site.
            pr.c()[x] = uint8_t(mc.red);
            options o{};
            o.use_color_matrix = true;
            o.color_matrix[0] = mc.row[0];
            o.color_matrix[1] = mc.row[1];
            o.color_matrix[2] = mc.row[2];
            EXPECT_EQ(pr.run(getter, x, o, fourcc::RGGB)[2], mc.expected)
                << name << " row " << mc.row[0] << "," << mc.row[1] << "," << mc.row[2] << " red " << mc.red;
        }
    }
}

TEST(DemosaicEdge, UniformSourceStaysGrey)
{
    for (const auto& [name, getter] : both_getters()) {
        for (const bool identity : {false, true}) {
            const int w = 20, h = 6;
            plane_buffer src(w, h);
            std::memset(src.data(), 77, std::size_t(w) * h);
            plane_buffer dst(w * 4, h);
            options o{};
            if (identity) {
                o.use_color_matrix = true;
                o.color_matrix[0] = o.color_matrix[4] = o.color_matrix[8] = 64;
            }
            getter(img::make_img_type(fourcc::BGR4, {w, h}), img::make_img_type(fourcc::GBRG, {w, h}))(
                make_desc(fourcc::BGR4, w, h, dst.data(), dst.pitch()), make_desc(fourcc::GBRG, w, h, src.data(), w),
                o);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const uint8_t* p = dst.line(y) + 4 * x;
                    ASSERT_TRUE(p[0] == 77 && p[1] == 77 && p[2] == 77 && p[3] == 255) << name << " " << x << "," << y;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Borders, line walk, orientation, slices

TEST(DemosaicEdge, SmallestPortableSliceMirrorsItsTwoLines)
{
    // 4 x 2, flags 0: line 0 reads line 1 above and below, line 1 reads line 0.
    plane_buffer src(4, 2);
    const uint8_t samples[8] = {10, 200, 30, 220, 90, 50, 130, 70};
    std::memcpy(src.data(), samples, 8);
    plane_buffer dst(12, 2);
    img_filter::transform::by_edge::get_transform_by8_to_dst_c(img::make_img_type(fourcc::BGR3, {4, 2}),
                                                               img::make_img_type(fourcc::BA81, {4, 2}))(
        make_desc(fourcc::BGR3, 4, 2, dst.data(), 12, 4), make_desc(fourcc::BA81, 4, 2, src.data(), 4), options{});
    // Line 0 (BG), column 1 (green): B = (10 + 30) / 2, G = 200, R = (50 + 50) / 2.
    EXPECT_EQ(dst.line(0)[3], 20);
    EXPECT_EQ(dst.line(0)[4], 200);
    EXPECT_EQ(dst.line(0)[5], 50);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(0, std::memcmp(dst.line(y), dst.line(y) + 3, 3)) << "column 0 repeats column 1";
        EXPECT_EQ(0, std::memcmp(dst.line(y) + 9, dst.line(y) + 6, 3)) << "column 3 repeats column 2";
    }
}

TEST(DemosaicEdge, OrientationFlagWritesLinesInOppositeOrder)
{
    for (const auto& [name, getter] : both_getters()) {
        const int w = 20, h = 6;
        plane_buffer src(w, h);
        fill_bayer8(src, w, h, 5);
        plane_buffer up(w * 3, h), down(w * 3, h);
        const auto kernel = getter(img::make_img_type(fourcc::BGR3, {w, h}), img::make_img_type(fourcc::BA81, {w, h}));
        const auto s = make_desc(fourcc::BA81, w, h, src.data(), w);
        kernel(make_desc(fourcc::BGR3, w, h, up.data(), up.pitch(), 4), s, options{});
        kernel(make_desc(fourcc::BGR3, w, h, down.data(), down.pitch(), 0), s, options{});
        for (int y = 0; y < h; ++y) {
            EXPECT_EQ(0, std::memcmp(up.line(y), down.line(h - 1 - y), std::size_t(w) * 3)) << name << " line " << y;
        }
    }
}

// Slices read the lines just outside them only when flagged, and together give the whole image.
TEST(DemosaicEdge, SlicedRunEqualsWholeRun)
{
    for (const auto& [name, getter] : both_getters()) {
        for (const fourcc dst_type : {fourcc::BGR3, fourcc::BGR4}) {
            const int bpp = dst_type == fourcc::BGR4 ? 4 : 3;
            const int w = 36, h = 28;
            plane_buffer src(w, h);
            fill_bayer8(src, w, h, 17);
            const auto kernel = getter(img::make_img_type(dst_type, {w, h}), img::make_img_type(fourcc::RGGB, {w, h}));
            ASSERT_NE(kernel, nullptr);
            options o{};
            o.use_green_smoothing = true;
            o.use_color_matrix = true;
            const int16_t k[9] = {80, -8, -8, -8, 80, -8, -8, -8, 80};
            std::copy(k, k + 9, o.color_matrix);
            const auto s = make_desc(fourcc::RGGB, w, h, src.data(), w);
            plane_buffer whole(w * bpp, h);
            kernel(make_desc(dst_type, w, h, whole.data(), whole.pitch(), 4), s, o);
            for (const int slice_h : {2, 4, 8, 12}) {
                plane_buffer sliced(w * bpp, h);
                run_sliced(make_desc(dst_type, w, h, sliced.data(), sliced.pitch(), 4), s, slice_h,
                           [&](const img::img_descriptor& d, const img::img_descriptor& ss) { kernel(d, ss, o); });
                EXPECT_EQ(gather(sliced, w, h, bpp), gather(whole, w, h, bpp)) << name << " slices of " << slice_h;
            }
        }
    }
}

// "BGR4" lines starting on a 16-byte boundary take the streaming stores; lines one byte past it
// the ordinary ones. Both give the same bytes.
TEST(DemosaicEdge, AlignedAndUnalignedOutputLinesAgree)
{
    if (!have_sse41()) {
        GTEST_SKIP() << "no SSE4.1";
    }
    const int w = 50, h = 6;
    plane_buffer src(w, h);
    fill_bayer8(src, w, h, 9);
    const auto kernel = img_filter::transform::by_edge::get_transform_by8_to_dst_sse41(
        img::make_img_type(fourcc::BGR4, {w, h}), img::make_img_type(fourcc::BA81, {w, h}));
    const auto s = make_desc(fourcc::BA81, w, h, src.data(), w);
    plane_buffer aligned(w * 4, h, 208, 0);  // every line on a 16-byte boundary
    plane_buffer shifted(w * 4, h, 209, 1);  // no line on a 16-byte boundary
    ASSERT_EQ(reinterpret_cast<uintptr_t>(aligned.data()) % 16, 0u);
    for (const bool smoothing : {false, true}) {
        options o{};
        o.use_green_smoothing = smoothing;
        kernel(make_desc(fourcc::BGR4, w, h, aligned.data(), aligned.pitch(), 4), s, o);
        kernel(make_desc(fourcc::BGR4, w, h, shifted.data(), shifted.pitch(), 4), s, o);
        for (int y = 0; y < h; ++y) {
            EXPECT_EQ(0, std::memcmp(aligned.line(y), shifted.line(y), std::size_t(w) * 4)) << "line " << y;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Getters

TEST(DemosaicEdge, GetterAcceptanceTable)
{
    using namespace img_filter::transform::by_edge;
    struct getter_case {
        fourcc dst, src;
        int w, h;
        int dst_w, dst_h;
        bool portable, sse41;
    } cases[] = {
        {fourcc::BGR3, fourcc::BA81, 640, 480, 640, 480, true, true},
        {fourcc::BGR4, fourcc::RGGB, 16, 480, 16, 480, true, false},
        {fourcc::BGR4, fourcc::RGGB, 18, 480, 18, 480, true, true},
        {fourcc::BGR4, fourcc::GRBG, 4, 2, 4, 2, true, false},
        {fourcc::BGR4, fourcc::GBRG, 3, 2, 3, 2, false, false},
        {fourcc::BGR4, fourcc::GBRG, 4, 1, 4, 1, false, false},
        {fourcc::BGR4, fourcc::GBRG, 641, 480, 641, 480, false, false}, // odd width
        {fourcc::BGR4, fourcc::GBRG, 640, 481, 640, 481, false, false}, // odd height
        {fourcc::BGR4, fourcc::GBRG, 19, 4, 19, 4, false, false},
        {fourcc::BGR3, fourcc::BA81, 640, 480, 642, 480, false, false},
        {fourcc::BGR3, fourcc::BA81, 640, 480, 640, 478, false, false},
        {fourcc::YV12, fourcc::RGGB, 640, 480, 640, 480, false, false},
        {fourcc::RGB6, fourcc::BA81, 640, 480, 640, 480, false, false},
        {fourcc::BGR3, fourcc::BA16, 640, 480, 640, 480, false, false},
        {fourcc::BGR3, fourcc::Y800, 640, 480, 640, 480, false, false},
        {fourcc::BGR3, fourcc::BA81, -4, 2, -4, 2, false, false},
    };
    for (const auto& gc : cases) {
        const auto d = img::make_img_type(gc.dst, {gc.dst_w, gc.dst_h});
        const auto s = img::make_img_type(gc.src, {gc.w, gc.h});
        EXPECT_EQ(get_transform_by8_to_dst_c(d, s) != nullptr, gc.portable)
            << img::fcc_to_string(gc.src) << " " << gc.w << "x" << gc.h;
        EXPECT_EQ(get_transform_by8_to_dst_sse41(d, s) != nullptr, gc.sse41)
            << img::fcc_to_string(gc.src) << " " << gc.w << "x" << gc.h;
    }
    const auto d3 = img::make_img_type(fourcc::BGR3, {64, 4});
    const auto d4 = img::make_img_type(fourcc::BGR4, {64, 4});
    const auto s = img::make_img_type(fourcc::BA81, {64, 4});
    EXPECT_NE(get_transform_by8_to_dst_c(d3, s), get_transform_by8_to_dst_c(d4, s));
    EXPECT_NE(get_transform_by8_to_dst_sse41(d3, s), get_transform_by8_to_dst_sse41(d4, s));
}

TEST(DemosaicEdge, LinePatternsOfSourceCodes)
{
    using img::by_transform::by_pattern;
    using img_filter::transform::by_pattern_from_fourcc;
    using img_filter::transform::partner_pattern;
    EXPECT_EQ(by_pattern_from_fourcc(fourcc::BA81), by_pattern::BG);
    EXPECT_EQ(by_pattern_from_fourcc(fourcc::GRBG), by_pattern::GR);
    EXPECT_EQ(by_pattern_from_fourcc(fourcc::RGGB), by_pattern::RG);
    EXPECT_EQ(by_pattern_from_fourcc(fourcc::GBRG), by_pattern::GB);
    EXPECT_EQ(by_pattern_from_fourcc(fourcc::BA16), by_pattern::GR);
    EXPECT_EQ(by_pattern_from_fourcc(fourcc::BG16), by_pattern::BG);
    EXPECT_EQ(by_pattern_from_fourcc(fourcc::RG16), by_pattern::RG);
    EXPECT_EQ(by_pattern_from_fourcc(fourcc::GB16), by_pattern::GB);
    EXPECT_EQ(by_pattern_from_fourcc(fourcc::PWL2), by_pattern::RG);
    EXPECT_EQ(by_pattern_from_fourcc(fourcc::Y800), by_pattern::GB);
    EXPECT_EQ(partner_pattern(by_pattern::BG), by_pattern::GR);
    EXPECT_EQ(partner_pattern(by_pattern::GR), by_pattern::BG);
    EXPECT_EQ(partner_pattern(by_pattern::GB), by_pattern::RG);
    EXPECT_EQ(partner_pattern(by_pattern::RG), by_pattern::GB);
}

} // namespace

namespace {

// Every size the getters accept, from the smallest on, with exact-size buffers: under
// AddressSanitizer any access outside the two images fails the run. Each result is also
// compared with the reference of its variant.
TEST(DemosaicEdge, EveryAcceptedSmallSizeStaysInsideTheImages)
{
    for (const auto& [name, getter] : both_getters()) {
        const bool sse = name == "sse41";
        for (int w = sse ? 18 : 4; w <= (sse ? 66 : 40); w += 2) {
            for (const int h : {2, 4, 6}) {
                for (const fourcc dst_type : {fourcc::BGR3, fourcc::BGR4}) {
                    const int bpp = dst_type == fourcc::BGR4 ? 4 : 3;
                    const auto kernel = getter(img::make_img_type(dst_type, {w, h}), img::make_img_type(fourcc::RGGB, {w, h}));
                    ASSERT_NE(kernel, nullptr) << name << " " << w << "x" << h;
                    plane_buffer src(w, h);
                    fill_bayer8(src, w, h, uint32_t(w * h));
                    for (const auto& oc : k_option_cases) {
                        plane_buffer dst(w * bpp, h);
                        kernel(make_desc(dst_type, w, h, dst.data(), dst.pitch(), 4), make_desc(fourcc::RGGB, w, h, src.data(), w),
                               make_options(oc));
                        ASSERT_EQ(gather(dst, w, h, bpp),
                                  ref_image(make_config(oc, sse), src, w, h, 0, 0, fourcc::RGGB, bpp, false))
                            << name << " " << w << "x" << h << " " << oc.name;
                    }
                }
            }
        }
    }
}

} // namespace
