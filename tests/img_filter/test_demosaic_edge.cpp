// Edge-directed demosaic: portable and SSE4.1 kernels against a reference written from the
// interpolation rules, the listed pixel cases, slicing, orientation and the getters.

#include "img/img_helper.h"
#include "img_filter/demosaic_edge/by_edge.h"
#include "img_filter/fmt_common/by_pattern.h"
#include "tests/img_filter/demosaic_edge_reference.h"
#include "tests/img_filter/demosaic_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace demosaic_test;
using namespace demosaic_test::edge_ref;
using img::fourcc;
using img_filter::transform::by_edge::options;

// ---------------------------------------------------------------------------------------------
// Whole images against the reference

TEST(DemosaicEdge, PortableMatchesReferenceByteForByte) {
    // The portable kernel must equal the truncating reference (false) on every byte, for even
    // sizes from the smallest accepted, 4 x 2, up to 66 x 6.
    check_against_reference(
        &img_filter::transform::by_edge::get_transform_by8_to_dst_c, false,
        {{4, 2}, {4, 4}, {6, 2}, {6, 4}, {8, 6}, {18, 4}, {20, 8}, {34, 10}, {66, 6}});
}

TEST(DemosaicEdge, Sse41MatchesRoundingReferenceByteForByte) {
    if (!have_sse41()) {
        GTEST_SKIP() << "no SSE4.1";
    }
    // The SSE4.1 kernel is checked against the rounding form of the reference (true); its widths
    // start at 18, the smallest its getter accepts.
    check_against_reference(&img_filter::transform::by_edge::get_transform_by8_to_dst_sse41, true,
                            {{18, 2},
                             {18, 4},
                             {20, 4},
                             {22, 6},
                             {32, 4},
                             {34, 8},
                             {36, 2},
                             {48, 4},
                             {50, 6},
                             {64, 4},
                             {98, 10}});
}

// Without the colour matrix every SSE4.1 byte equals the portable byte or exceeds it by 1.
TEST(DemosaicEdge, Sse41IsPortableOrOneMore) {
    if (!have_sse41()) {
        GTEST_SKIP() << "no SSE4.1";
    }
    // Widths from 18 to 100, none a multiple of 16, with the colour matrix left off.
    check_portable_or_one_more(&img_filter::transform::by_edge::get_transform_by8_to_dst_sse41,
                               {18, 20, 34, 40, 100});
}

// The widths: the smallest each getter takes, one that is not a multiple of any block, and one
// wider than the kernels' stack buffers for balanced lines (they take heap memory then).
TEST(DemosaicEdge, FoldedWhiteBalanceEqualsBalanceThenDemosaic) {
    using img_filter::transform::by_edge::max_stack_wb_width;
    // max_stack_wb_width + 2 is wider than the kernels' stack buffers, so that size runs the heap
    // path.
    check_whitebalance_folded(&img_filter::transform::by_edge::get_transform_by8_to_dst_c,
                              {{4, 2}, {6, 8}, {50, 12}, {max_stack_wb_width + 2, 4}});
    // The SSE4.1 sizes start at width 18, the smallest that getter accepts.
    if (have_sse41()) {
        check_whitebalance_folded(&img_filter::transform::by_edge::get_transform_by8_to_dst_sse41,
                                  {{18, 2}, {20, 8}, {50, 12}, {max_stack_wb_width + 2, 4}});
    }
}

// ---------------------------------------------------------------------------------------------
// Listed pixel cases, through the kernels

// A 20 x 4 "BA81" image, zero but for the samples set by the test; line 2 is a BG line whose
// neighbours are lines 1 and 3. Returns B, G, R of output pixel (x, 2).
struct probe {
    // The 80-byte memset and the pitch 20 given to make_desc both treat the source as packed
    // 20-byte lines; each probe starts all zero, so only the samples a case sets can affect the
    // pixel.
    plane_buffer src{20, 4};
    probe() { std::memset(src.data(), 0, 80); }
    uint8_t* a() { return src.line(1); }
    uint8_t* c() { return src.line(2); }
    uint8_t* b() { return src.line(3); }
    std::array<int, 3> run(getter_fn getter, int x, const options& o = options{},
                           fourcc type = fourcc::BA81) {
        plane_buffer dst(20 * 3, 4);
        const auto kernel =
            getter(img::make_img_type(fourcc::BGR3, {20, 4}), img::make_img_type(type, {20, 4}));
        kernel(make_desc(fourcc::BGR3, 20, 4, dst.data(), dst.pitch(), 4),
               make_desc(type, 20, 4, src.data(), 20), o);
        const uint8_t* p = dst.line(2) + 3 * x;
        return {p[0], p[1], p[2]};
    }
};

// The portable kernel is always listed and the SSE4.1 kernel only when the CPU has it; the names
// select each case's expected value.
std::vector<std::pair<std::string, getter_fn>> both_getters() {
    std::vector<std::pair<std::string, getter_fn>> g{
        {"portable", &img_filter::transform::by_edge::get_transform_by8_to_dst_c}};
    if (have_sse41()) {
        g.emplace_back("sse41", &img_filter::transform::by_edge::get_transform_by8_to_dst_sse41);
    }
    return g;
}

TEST(DemosaicEdge, GreenAtBlueSiteFollowsTheSmallerGradient) {
    struct gradient_case {
        int left, right, up, down;
        // Expected green at the blue site, per kernel. Case 2: horizontal gradient |10 - 12| = 2
        // beats the vertical 60, giving (10 + 12) / 2 = 11. Case 3: the vertical 1 beats 2, giving
        // 40.5, which the portable kernel truncates to 40 and SSE4.1 makes 41. Case 1: equal
        // gradients average all four, 2 / 4 = 0.5, giving 0 or 1.
        int portable, sse41;
    } cases[] = {
        {0, 1, 0, 1, 0, 1},        // equal gradients: mean of all four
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

TEST(DemosaicEdge, TruncationOfTheOtherColours) {
    probe pr;
    // Green site at column 7 of a BG line: blue from the horizontal pair 1 and 2.
    pr.c()[6] = 1;
    pr.c()[8] = 2;
    // (1 + 2) / 2 = 1.5: the portable kernel truncates it to 1, and the SSE4.1 kernel gives 2.
    EXPECT_EQ(pr.run(&img_filter::transform::by_edge::get_transform_by8_to_dst_c, 7)[0], 1);
    if (have_sse41()) {
        EXPECT_EQ(pr.run(&img_filter::transform::by_edge::get_transform_by8_to_dst_sse41, 7)[0], 2);
    }
    // Blue site at column 10: red from the diagonals 1, 0, 0, 0.
    probe pd;
    pd.a()[9] = 1;
    // The four diagonals sum to 1: the portable kernel gives 0 and the SSE4.1 kernel 1.
    EXPECT_EQ(pd.run(&img_filter::transform::by_edge::get_transform_by8_to_dst_c, 10)[2], 0);
    if (have_sse41()) {
        EXPECT_EQ(pd.run(&img_filter::transform::by_edge::get_transform_by8_to_dst_sse41, 10)[2],
                  1);
    }
}

TEST(DemosaicEdge, GreenSmoothingLimitIsSix) {
    struct smooth_case {
        int centre, ul, ur, ll, lr;
        // The portable kernel smooths to (sum of the four diagonals + 4 * centre) >> 3, e.g. (56 +
        // 50 + 50 + 62 + 200) >> 3 = 52; SSE4.1 gives the same or one more. In these cases
        // smoothing holds while upper-right and lower-left differ from upper-left by at most 6,
        // and stops at 7 (cases 2, 6, 7); lower-right only enters the sum.
        int portable, sse41;
    } cases[] = {
        {50, 56, 50, 50, 62, 52, 53},  // both differences within 6
        {50, 57, 50, 50, 62, 50, 50},  // upper-left differs by 7: no smoothing
        {50, 50, 50, 50, 255, 75, 76}, // lower-right only summed, never tested
        {100, 103, 103, 103, 103, 101, 102},
        {80, 100, 106, 94, 100, 80 + 0, 90}, // portable: (400 + 320) >> 3 = 90
        {80, 100, 107, 94, 100, 80, 80},
        {80, 100, 106, 93, 100, 80, 80},
        {100, 100, 100, 100, 255, 119, 120},
    };
    // The table's 80 + 0 for case 5 is replaced by 90 here: the diagonals 100 + 106 + 94 + 100
    // make 400, and 4 * 80 makes 320.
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
            // With smoothing off, green at a green site is the sample itself, whatever its
            // diagonals hold.
            o.use_green_smoothing = false;
            EXPECT_EQ(pr.run(getter, x, o)[1], sc.centre) << name;
        }
    }
}

TEST(DemosaicEdge, ColourMatrixDividesTowardZeroAndClamps) {
    // All neighbours are zero, so green and blue interpolate to 0 and only row[0] * red counts;
    // the result is that sum divided by 64 toward zero, then clamped to 0..255. 65 * 251 = 16315
    // gives 254; 96 * 255 = 24480 gives 382, clamped to 255; 256 * 255 = 65280, past the 16-bit
    // range, still clamps to 255.
    struct matrix_case {
        int16_t row[3];
        int red; // sample at a red site, green and blue 0
        int expected;
    } cases[] = {
        {{96, -16, -16}, 255, 255}, // 382 clamped
        {{1, 0, 0}, 127, 1},        // sum 127
        {{-1, 0, 0}, 63, 0},        // sum -63
        {{-64, 0, 0}, 255, 0},      // very negative
        {{64, 0, 0}, 255, 255},     // sum 16320
        {{65, 0, 0}, 251, 254},     // sum 16315
        {{256, 0, 0}, 255, 255},    // beyond 16-bit sums: clamps, no wrap
        {{32767, 0, 0}, 255, 255},  {{-32768, 0, 0}, 255, 0},
    };
    for (const auto& [name, getter] : both_getters()) {
        for (const auto& mc : cases) {
            probe pr;
            const int x = 6;
            // "RGGB": line 2 is an RG line, column 6 a red site.
            pr.c()[x] = uint8_t(mc.red);
            options o{};
            o.use_color_matrix = true;
            // Entries 0 to 2 form the row behind the red output that this test reads.
            o.color_matrix[0] = mc.row[0];
            o.color_matrix[1] = mc.row[1];
            o.color_matrix[2] = mc.row[2];
            EXPECT_EQ(pr.run(getter, x, o, fourcc::RGGB)[2], mc.expected)
                << name << " row " << mc.row[0] << "," << mc.row[1] << "," << mc.row[2] << " red "
                << mc.red;
        }
    }
}

TEST(DemosaicEdge, UniformSourceStaysGrey) {
    for (const auto& [name, getter] : both_getters()) {
        for (const bool identity : {false, true}) {
            const int w = 20, h = 6;
            plane_buffer src(w, h);
            std::memset(src.data(), 77, std::size_t(w) * h);
            plane_buffer dst(w * 4, h);
            options o{};
            // A diagonal of 64 becomes a factor of 1 after the division by 64, so 77 must come
            // through both with and without the matrix, with BGR4 alpha at 255.
            if (identity) {
                o.use_color_matrix = true;
                o.color_matrix[0] = o.color_matrix[4] = o.color_matrix[8] = 64;
            }
            getter(img::make_img_type(fourcc::BGR4, {w, h}),
                   img::make_img_type(fourcc::GBRG, {w, h}))(
                make_desc(fourcc::BGR4, w, h, dst.data(), dst.pitch()),
                make_desc(fourcc::GBRG, w, h, src.data(), w), o);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const uint8_t* p = dst.line(y) + 4 * x;
                    ASSERT_TRUE(p[0] == 77 && p[1] == 77 && p[2] == 77 && p[3] == 255)
                        << name << " " << x << "," << y;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Borders, line walk, orientation, slices

TEST(DemosaicEdge, SmallestPortableSliceMirrorsItsTwoLines) {
    // 4 x 2, flags 0: line 0 reads line 1 above and below, line 1 reads line 0.
    plane_buffer src(4, 2);
    const uint8_t samples[8] = {10, 200, 30, 220, 90, 50, 130, 70};
    std::memcpy(src.data(), samples, 8);
    plane_buffer dst(12, 2);
    img_filter::transform::by_edge::get_transform_by8_to_dst_c(
        img::make_img_type(fourcc::BGR3, {4, 2}), img::make_img_type(fourcc::BA81, {4, 2}))(
        make_desc(fourcc::BGR3, 4, 2, dst.data(), 12, 4),
        make_desc(fourcc::BA81, 4, 2, src.data(), 4), options{});
    // Line 0 (BG), column 1 (green): B = (10 + 30) / 2, G = 200, R = (50 + 50) / 2.
    EXPECT_EQ(dst.line(0)[3], 20);
    EXPECT_EQ(dst.line(0)[4], 200);
    EXPECT_EQ(dst.line(0)[5], 50);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(0, std::memcmp(dst.line(y), dst.line(y) + 3, 3)) << "column 0 repeats column 1";
        EXPECT_EQ(0, std::memcmp(dst.line(y) + 9, dst.line(y) + 6, 3))
            << "column 3 repeats column 2";
    }
}

TEST(DemosaicEdge, OrientationFlagWritesLinesInOppositeOrder) {
    for (const auto& [name, getter] : both_getters()) {
        const int w = 20, h = 6;
        plane_buffer src(w, h);
        fill_bayer8(src, w, h, 5);
        plane_buffer up(w * 3, h), down(w * 3, h);
        const auto kernel = getter(img::make_img_type(fourcc::BGR3, {w, h}),
                                   img::make_img_type(fourcc::BA81, {w, h}));
        const auto s = make_desc(fourcc::BA81, w, h, src.data(), w);
        // The same kernel runs once with flag 4 and once with flag 0 on one source; line y of the
        // first must equal line h - 1 - y of the second.
        kernel(make_desc(fourcc::BGR3, w, h, up.data(), up.pitch(), 4), s, options{});
        kernel(make_desc(fourcc::BGR3, w, h, down.data(), down.pitch(), 0), s, options{});
        for (int y = 0; y < h; ++y) {
            EXPECT_EQ(0, std::memcmp(up.line(y), down.line(h - 1 - y), std::size_t(w) * 3))
                << name << " line " << y;
        }
    }
}

// Slices read the lines just outside them only when flagged, and together give the whole image.
TEST(DemosaicEdge, SlicedRunEqualsWholeRun) {
    for (const auto& [name, getter] : both_getters()) {
        for (const fourcc dst_type : {fourcc::BGR3, fourcc::BGR4}) {
            const int bpp = dst_type == fourcc::BGR4 ? 4 : 3;
            // h = 28 is not a multiple of 8 or 12, so those slice heights cannot divide the image
            // evenly.
            const int w = 36, h = 28;
            plane_buffer src(w, h);
            fill_bayer8(src, w, h, 17);
            const auto kernel = getter(img::make_img_type(dst_type, {w, h}),
                                       img::make_img_type(fourcc::RGGB, {w, h}));
            ASSERT_NE(kernel, nullptr);
            options o{};
            o.use_green_smoothing = true;
            o.use_color_matrix = true;
            // Each row sums to 64 (80 - 8 - 8), so grey keeps its level; smoothing and the matrix
            // are both on for every slice run.
            const int16_t k[9] = {80, -8, -8, -8, 80, -8, -8, -8, 80};
            std::copy(k, k + 9, o.color_matrix);
            const auto s = make_desc(fourcc::RGGB, w, h, src.data(), w);
            plane_buffer whole(w * bpp, h);
            // The whole-image run is the reference; every sliced run must reproduce it byte for
            // byte.
            kernel(make_desc(dst_type, w, h, whole.data(), whole.pitch(), 4), s, o);
            for (const int slice_h : {2, 4, 8, 12}) {
                plane_buffer sliced(w * bpp, h);
                run_sliced(make_desc(dst_type, w, h, sliced.data(), sliced.pitch(), 4), s, slice_h,
                           [&](const img::img_descriptor& d, const img::img_descriptor& ss) {
                               kernel(d, ss, o);
                           });
                EXPECT_EQ(gather(sliced, w, h, bpp), gather(whole, w, h, bpp))
                    << name << " slices of " << slice_h;
            }
        }
    }
}

// "BGR4" lines starting on a 16-byte boundary take the streaming stores (unless the destination
// is taken to be cached); lines one byte past it the ordinary ones. All give the same bytes.
TEST(DemosaicEdge, AlignedAndUnalignedOutputLinesAgree) {
    if (!have_sse41()) {
        GTEST_SKIP() << "no SSE4.1";
    }
    const int w = 50, h = 6;
    plane_buffer src(w, h);
    fill_bayer8(src, w, h, 9);
    const auto kernel = img_filter::transform::by_edge::get_transform_by8_to_dst_sse41(
        img::make_img_type(fourcc::BGR4, {w, h}), img::make_img_type(fourcc::BA81, {w, h}));
    const auto s = make_desc(fourcc::BA81, w, h, src.data(), w);
    // Pitch 208 is a multiple of 16, so with an aligned base every line starts on a boundary.
    // Pitch 209 at offset 1 puts line y at 1 + 209 * y, which is 1 + y modulo 16, so 1 to 6 for
    // these six lines and never 0.
    plane_buffer aligned(w * 4, h, 208, 0); // every line on a 16-byte boundary
    plane_buffer shifted(w * 4, h, 209, 1); // no line on a 16-byte boundary
    ASSERT_EQ(reinterpret_cast<uintptr_t>(aligned.data()) % 16, 0u);
    for (const bool smoothing : {false, true}) {
        options o{};
        o.use_green_smoothing = smoothing;
        kernel(make_desc(fourcc::BGR4, w, h, aligned.data(), aligned.pitch(), 4), s, o);
        kernel(make_desc(fourcc::BGR4, w, h, shifted.data(), shifted.pitch(), 4), s, o);
        for (int y = 0; y < h; ++y) {
            EXPECT_EQ(0, std::memcmp(aligned.line(y), shifted.line(y), std::size_t(w) * 4))
                << "line " << y;
        }
        plane_buffer cached(w * 4, h, 208, 0);
        // destination_cached is set only after the aligned and shifted runs, so just the third
        // output uses it, and it must still match the aligned one.
        o.destination_cached = true;
        kernel(make_desc(fourcc::BGR4, w, h, cached.data(), cached.pitch(), 4), s, o);
        for (int y = 0; y < h; ++y) {
            EXPECT_EQ(0, std::memcmp(aligned.line(y), cached.line(y), std::size_t(w) * 4))
                << "cached, line " << y;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Getters

TEST(DemosaicEdge, GetterAcceptanceTable) {
    using namespace img_filter::transform::by_edge;
    // w and h are the source size, dst_w and dst_h the destination size. Both kernels take only
    // BGR3 or BGR4 from 8-bit Bayer codes, with equal sizes and even width and height of at least
    // 2. The portable kernel starts at width 4, the SSE4.1 kernel at 18, and width 19 is refused
    // by both.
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
    // Each getter returns different kernels for the two destination formats.
    EXPECT_NE(get_transform_by8_to_dst_c(d3, s), get_transform_by8_to_dst_c(d4, s));
    EXPECT_NE(get_transform_by8_to_dst_sse41(d3, s), get_transform_by8_to_dst_sse41(d4, s));
}

TEST(DemosaicEdge, LinePatternsOfSourceCodes) {
    using img::by_transform::by_pattern;
    using img_filter::transform::by_pattern_from_fourcc;
    using img_filter::transform::partner_pattern;
    // BA81 and BA16 map to different patterns, BG and GR; Y800 maps to GB and PWL2 to RG.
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
    // partner_pattern pairs BG with GR and GB with RG, in both directions.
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
TEST(DemosaicEdge, EveryAcceptedSmallSizeStaysInsideTheImages) {
    for (const auto& [name, getter] : both_getters()) {
        const bool sse = name == "sse41";
        // Every even width from the smallest accepted one (18 for SSE4.1, 4 for the portable
        // kernel) up to 66 or 40, at heights 2, 4 and 6, for both destinations and every entry of
        // k_option_cases.
        for (int w = sse ? 18 : 4; w <= (sse ? 66 : 40); w += 2) {
            for (const int h : {2, 4, 6}) {
                for (const fourcc dst_type : {fourcc::BGR3, fourcc::BGR4}) {
                    const int bpp = dst_type == fourcc::BGR4 ? 4 : 3;
                    const auto kernel = getter(img::make_img_type(dst_type, {w, h}),
                                               img::make_img_type(fourcc::RGGB, {w, h}));
                    ASSERT_NE(kernel, nullptr) << name << " " << w << "x" << h;
                    plane_buffer src(w, h);
                    fill_bayer8(src, w, h, uint32_t(w * h));
                    for (const auto& oc : k_option_cases) {
                        // A new destination for each option case, so no bytes carry over from the
                        // previous run.
                        plane_buffer dst(w * bpp, h);
                        kernel(make_desc(dst_type, w, h, dst.data(), dst.pitch(), 4),
                               make_desc(fourcc::RGGB, w, h, src.data(), w), make_options(oc));
                        // The reference is built for the kernel's variant (sse selects rounding),
                        // with the same options, source and pattern.
                        ASSERT_EQ(gather(dst, w, h, bpp), ref_image(make_config(oc, sse), src, w, h,
                                                                    0, 0, fourcc::RGGB, bpp, false))
                            << name << " " << w << "x" << h << " " << oc.name;
                    }
                }
            }
        }
    }
}

} // namespace
