// AVX2 edge-directed demosaic of the AVX2 kernel library: bit for bit against the rounding
// reference (the SSE4.1 arithmetic), the listed pixel cases in every block position, the bound
// against the portable kernel, slices, alignment, exact-size buffers and the getter's rules.

#include "tests/img_filter/dll/kernel_library.h"

#include "tests/img_filter/demosaic_edge_reference.h"
#include "tests/img_filter/demosaic_test_util.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

using namespace demosaic_test;
using namespace demosaic_test::edge_ref;
using namespace kernel_library_test;

getter_fn demosaic_edge_avx2_getter() {
    return avx2_library().list.get_transform_by8_to_dst;
}

TEST(DemosaicEdgeAvx2, MatchesRoundingReferenceByteForByte) {
    SKIP_WITHOUT_AVX2();
    check_against_reference(demosaic_edge_avx2_getter(), true,
                            {{34, 2},
                             {34, 4},
                             {36, 6},
                             {64, 4},
                             {66, 2},
                             {66, 6},
                             {96, 4},
                             {98, 4},
                             {100, 8},
                             {130, 4},
                             {1000, 2}});
}

// The smallest width, one that is not a multiple of the block, and one wider than the kernel's
// stack buffers for balanced lines.
TEST(DemosaicEdgeAvx2, FoldedWhiteBalanceEqualsBalanceThenDemosaic) {
    SKIP_WITHOUT_AVX2();
    check_whitebalance_folded(
        demosaic_edge_avx2_getter(),
        {{34, 2}, {36, 8}, {98, 12}, {img_filter::transform::by_edge::max_stack_wb_width + 2, 4}});
}

// The AVX kernel library carries the SSE4.1 kernel built for AVX.
TEST(DemosaicEdgeAvx1Library, FoldedWhiteBalanceEqualsBalanceThenDemosaic) {
    SKIP_WITHOUT_AVX();
    check_whitebalance_folded(avx1_library().list.get_transform_by8_to_dst, {{18, 2}, {50, 12}});
}

// Without the colour matrix every byte equals the portable one or exceeds it by 1.
TEST(DemosaicEdgeAvx2, IsPortableOrOneMore) {
    SKIP_WITHOUT_AVX2();
    check_portable_or_one_more(demosaic_edge_avx2_getter(), {34, 66, 100});
}

// A w x 4 image, zero but for the samples a case sets; line 2 has the source's first pattern and
// reads lines 1 and 3. Pixel x of output line 2 as B, G, R.
struct probe {
    int w;
    plane_buffer src;
    explicit probe(int width) : w(width), src(width, 4) {
        std::memset(src.data(), 0, std::size_t(w) * 4);
    }
    uint8_t* a() { return src.line(1); }
    uint8_t* c() { return src.line(2); }
    uint8_t* b() { return src.line(3); }
    std::array<int, 3> run(int x, const options& o = options{}, fourcc type = fourcc::BA81) {
        plane_buffer dst(w * 3, 4);
        const auto kernel = demosaic_edge_avx2_getter()(img::make_img_type(fourcc::BGR3, {w, 4}),
                                                        img::make_img_type(type, {w, 4}));
        kernel(make_desc(fourcc::BGR3, w, 4, dst.data(), dst.pitch(), 4),
               make_desc(type, w, 4, src.data(), w), o);
        const uint8_t* p = dst.line(2) + 3 * x;
        return {p[0], p[1], p[2]};
    }
};

// Columns in the first block, in a middle block and in the last block (which starts at the odd
// column width - 33), for a blue site (even) and a green site (odd) of a BG line.
struct site_position {
    int width, blue_x;
};
const site_position k_positions[] = {{34, 6}, {34, 30}, {100, 40}, {100, 94}, {66, 62}};

TEST(DemosaicEdgeAvx2, GreenAtBlueSiteFollowsTheSmallerGradient) {
    SKIP_WITHOUT_AVX2();
    struct gradient_case {
        int left, right, up, down, green;
    } cases[] = {
        {10, 30, 100, 120, 65},  // equal gradients: avg(avg(10, 30), avg(100, 120))
        {10, 29, 100, 120, 20},  // horizontal gradient smaller
        {10, 40, 100, 120, 110}, // vertical gradient smaller
        {0, 1, 0, 1, 1},
    };
    for (const auto& pos : k_positions) {
        for (const auto& gc : cases) {
            probe pr(pos.width);
            const int x = pos.blue_x;
            pr.c()[x - 1] = uint8_t(gc.left);
            pr.c()[x + 1] = uint8_t(gc.right);
            pr.a()[x] = uint8_t(gc.up);
            pr.b()[x] = uint8_t(gc.down);
            EXPECT_EQ(pr.run(x)[1], gc.green) << "width " << pos.width << " x " << x << " left "
                                              << gc.left << " right " << gc.right;
        }
    }
}

TEST(DemosaicEdgeAvx2, GreenSmoothingLimitIsSixOnTwoDifferences) {
    SKIP_WITHOUT_AVX2();
    struct smooth_case {
        int centre, ul, ur, ll, lr, green;
    } cases[] = {
        {120, 100, 106, 94, 110, 112},  // avg(120, avg(avg(100, 106), avg(94, 110)))
        {120, 100, 107, 94, 110, 120},  // upper-right differs by 7
        {120, 100, 106, 93, 110, 120},  // lower-left differs by 7
        {100, 100, 100, 100, 255, 120}, // the lower-right diagonal is only averaged
    };
    for (const auto& pos : k_positions) {
        for (const auto& sc : cases) {
            probe pr(pos.width);
            const int x = pos.blue_x + 1; // green site
            pr.c()[x] = uint8_t(sc.centre);
            pr.a()[x - 1] = uint8_t(sc.ul);
            pr.a()[x + 1] = uint8_t(sc.ur);
            pr.b()[x - 1] = uint8_t(sc.ll);
            pr.b()[x + 1] = uint8_t(sc.lr);
            options o{};
            o.use_green_smoothing = true;
            EXPECT_EQ(pr.run(x, o)[1], sc.green)
                << "width " << pos.width << " x " << x << " ur " << sc.ur;
            o.use_green_smoothing = false;
            EXPECT_EQ(pr.run(x, o)[1], sc.centre);
        }
    }
}

TEST(DemosaicEdgeAvx2, MeansRoundUp) {
    SKIP_WITHOUT_AVX2();
    for (const auto& pos : k_positions) {
        // Green site between blue samples 1 and 2: blue 2 (the portable kernel gives 1).
        probe pg(pos.width);
        const int g = pos.blue_x + 1;
        pg.c()[g - 1] = 1;
        pg.c()[g + 1] = 2;
        EXPECT_EQ(pg.run(g)[0], 2) << "width " << pos.width;
        // Blue site with diagonals 10, 20, 30, 41: red avg(avg(10, 20), avg(30, 41)) = 26.
        probe pd(pos.width);
        const int x = pos.blue_x;
        pd.a()[x - 1] = 10;
        pd.a()[x + 1] = 20;
        pd.b()[x - 1] = 30;
        pd.b()[x + 1] = 41;
        EXPECT_EQ(pd.run(x)[2], 26) << "width " << pos.width;
    }
}

// The matrix sums are formed in 32 bits: beyond the 16-bit range they clamp, never wrap.
TEST(DemosaicEdgeAvx2, ColourMatrixRoundsDownAndClamps) {
    SKIP_WITHOUT_AVX2();
    struct matrix_case {
        int16_t row[3];
        int red, expected;
    } cases[] = {
        {{96, -16, -16}, 255, 255}, {{1, 0, 0}, 127, 1},       {{-1, 0, 0}, 63, 0},
        {{-64, 0, 0}, 255, 0},      {{65, 0, 0}, 251, 254},    {{128, 0, 0}, 255, 255},
        {{300, 0, 0}, 255, 255},    {{32767, 0, 0}, 255, 255}, {{-32768, 0, 0}, 255, 0},
    };
    for (const auto& pos : k_positions) {
        for (const auto& mc : cases) {
            probe pr(pos.width);
            const int x = pos.blue_x; // "RGGB": line 2 is an RG line, even columns red
            pr.c()[x] = uint8_t(mc.red);
            options o{};
            o.use_color_matrix = true;
            std::copy(mc.row, mc.row + 3, o.color_matrix);
            EXPECT_EQ(pr.run(x, o, fourcc::RGGB)[2], mc.expected)
                << "width " << pos.width << " c0 " << mc.row[0] << " red " << mc.red;
        }
    }
}

TEST(DemosaicEdgeAvx2, FlatSourceStaysFlat) {
    SKIP_WITHOUT_AVX2();
    const int w = 70, h = 6;
    for (const int v : {0, 77, 255}) {
        plane_buffer src(w, h);
        std::memset(src.data(), v, std::size_t(w) * h);
        for (const auto& oc :
             {option_case{"plain", false, false, {0}}, option_case{"smoothing", false, true, {0}},
              option_case{"identity", true, true, {64, 0, 0, 0, 64, 0, 0, 0, 64}}}) {
            plane_buffer dst(w * 4, h);
            demosaic_edge_avx2_getter()(img::make_img_type(fourcc::BGR4, {w, h}),
                                        img::make_img_type(fourcc::GBRG, {w, h}))(
                make_desc(fourcc::BGR4, w, h, dst.data(), dst.pitch()),
                make_desc(fourcc::GBRG, w, h, src.data(), w), make_options(oc));
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const uint8_t* p = dst.line(y) + 4 * x;
                    ASSERT_TRUE(p[0] == v && p[1] == v && p[2] == v && p[3] == 255)
                        << oc.name << " " << x << "," << y;
                }
            }
        }
    }
}

// A 34 x 2 "RGGB" image with flags 0: line 0 is converted from (line 1, line 0, line 1) with RG,
// line 1 from (line 0, line 1, line 0) with GB, and the destination is written bottom-up.
TEST(DemosaicEdgeAvx2, SmallestImageMirrorsItsTwoLines) {
    SKIP_WITHOUT_AVX2();
    const int w = 34, h = 2;
    plane_buffer src(w, h);
    fill_bayer8(src, w, h, 3);
    plane_buffer dst(w * 3, h);
    demosaic_edge_avx2_getter()(img::make_img_type(fourcc::BGR3, {w, h}),
                                img::make_img_type(fourcc::RGGB, {w, h}))(
        make_desc(fourcc::BGR3, w, h, dst.data(), dst.pitch(), 0),
        make_desc(fourcc::RGGB, w, h, src.data(), w), options{});
    const ref_config cfg = make_config(option_case{"plain", false, false, {0}}, true);
    for (int y = 0; y < h; ++y) {
        const uint8_t* other = src.line(1 - y);
        const int pattern = y == 0 ? 3 : 1;
        const uint8_t* out = dst.line(h - 1 - y);
        for (int x = 1; x < w - 1; ++x) {
            const auto px = ref_pixel(cfg, other, src.line(y), other, pattern, pattern ^ 2, x);
            ASSERT_EQ(out[3 * x], px[0]) << x << "," << y;
            ASSERT_EQ(out[3 * x + 1], px[1]) << x << "," << y;
            ASSERT_EQ(out[3 * x + 2], px[2]) << x << "," << y;
        }
        EXPECT_EQ(0, std::memcmp(out, out + 3, 3));
        EXPECT_EQ(0, std::memcmp(out + 3 * (w - 1), out + 3 * (w - 2), 3));
    }
}

TEST(DemosaicEdgeAvx2, SlicedRunEqualsWholeRun) {
    SKIP_WITHOUT_AVX2();
    for (const fourcc dst_type : {fourcc::BGR3, fourcc::BGR4}) {
        const int bpp = dst_type == fourcc::BGR4 ? 4 : 3;
        const int w = 70, h = 28;
        plane_buffer src(w, h);
        fill_bayer8(src, w, h, 17);
        const auto kernel = demosaic_edge_avx2_getter()(img::make_img_type(dst_type, {w, h}),
                                                        img::make_img_type(fourcc::RGGB, {w, h}));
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
                       [&](const img::img_descriptor& d, const img::img_descriptor& ss) {
                           kernel(d, ss, o);
                       });
            EXPECT_EQ(gather(sliced, w, h, bpp), gather(whole, w, h, bpp))
                << "slices of " << slice_h;
        }
        // A slice without the flags equals a separate image of the slice's height.
        plane_buffer part(w * bpp, 8), alone(w * bpp, 8);
        auto slice = s;
        slice.dim.cy = 8;
        slice.planes[0].data = src.line(8);
        kernel(make_desc(dst_type, w, 8, part.data(), part.pitch(), 4), slice, o);
        plane_buffer copy(w, 8);
        std::memcpy(copy.data(), src.line(8), std::size_t(w) * 8);
        kernel(make_desc(dst_type, w, 8, alone.data(), alone.pitch(), 4),
               make_desc(fourcc::RGGB, w, 8, copy.data(), w), o);
        EXPECT_EQ(gather(part, w, 8, bpp), gather(alone, w, 8, bpp));
    }
}

// Lines starting on a 32-byte boundary take the aligned kernels (streaming stores for "BGR4",
// unless the destination is taken to be cached); a pitch that is no multiple of 32 mixes both.
// Every layout and store kind gives the same pixels.
TEST(DemosaicEdgeAvx2, AlignedAndUnalignedLinesAgree) {
    SKIP_WITHOUT_AVX2();
    for (const fourcc dst_type : {fourcc::BGR3, fourcc::BGR4}) {
        const int bpp = dst_type == fourcc::BGR4 ? 4 : 3;
        const int w = 98, h = 6;
        plane_buffer src(w, h);
        fill_bayer8(src, w, h, 9);
        const auto kernel = demosaic_edge_avx2_getter()(img::make_img_type(dst_type, {w, h}),
                                                        img::make_img_type(fourcc::BA81, {w, h}));
        const auto s = make_desc(fourcc::BA81, w, h, src.data(), w);
        plane_buffer aligned(w * bpp, h, 416, 0); // every line on a 32-byte boundary
        plane_buffer shifted(w * bpp, h, 417, 1); // none
        plane_buffer tight(w * bpp, h);           // some
        ASSERT_EQ(reinterpret_cast<uintptr_t>(aligned.data()) % 32, 0u);
        for (const bool smoothing : {false, true}) {
            options o{};
            o.use_green_smoothing = smoothing;
            kernel(make_desc(dst_type, w, h, aligned.data(), aligned.pitch(), 4), s, o);
            kernel(make_desc(dst_type, w, h, shifted.data(), shifted.pitch(), 4), s, o);
            kernel(make_desc(dst_type, w, h, tight.data(), tight.pitch(), 4), s, o);
            EXPECT_EQ(gather(aligned, w, h, bpp), gather(shifted, w, h, bpp));
            EXPECT_EQ(gather(aligned, w, h, bpp), gather(tight, w, h, bpp));
            plane_buffer cached(w * bpp, h, 416, 0);
            o.destination_cached = true;
            kernel(make_desc(dst_type, w, h, cached.data(), cached.pitch(), 4), s, o);
            EXPECT_EQ(gather(aligned, w, h, bpp), gather(cached, w, h, bpp));
        }
    }
}

// Every accepted width up to a few blocks, with exact-size buffers: under AddressSanitizer any
// access outside the two images fails the run.
TEST(DemosaicEdgeAvx2, EveryAcceptedSmallSizeStaysInsideTheImages) {
    SKIP_WITHOUT_AVX2();
    for (int w = 34; w <= 132; w += 2) {
        for (const int h : {2, 4}) {
            for (const fourcc dst_type : {fourcc::BGR3, fourcc::BGR4}) {
                const int bpp = dst_type == fourcc::BGR4 ? 4 : 3;
                const auto kernel = demosaic_edge_avx2_getter()(
                    img::make_img_type(dst_type, {w, h}), img::make_img_type(fourcc::RGGB, {w, h}));
                ASSERT_NE(kernel, nullptr) << w << "x" << h;
                plane_buffer src(w, h);
                fill_bayer8(src, w, h, uint32_t(w * h));
                for (const auto& oc : k_option_cases) {
                    plane_buffer dst(w * bpp, h);
                    kernel(make_desc(dst_type, w, h, dst.data(), dst.pitch(), 4),
                           make_desc(fourcc::RGGB, w, h, src.data(), w), make_options(oc));
                    ASSERT_EQ(gather(dst, w, h, bpp), ref_image(make_config(oc, true), src, w, h, 0,
                                                                0, fourcc::RGGB, bpp, false))
                        << w << "x" << h << " " << oc.name;
                }
            }
        }
    }
}

TEST(DemosaicEdgeAvx2, GetterAcceptanceTable) {
    SKIP_WITHOUT_AVX2();
    struct getter_case {
        fourcc dst, src;
        int w, h, dst_w, dst_h;
        bool served;
    } cases[] = {
        {fourcc::BGR3, fourcc::BA81, 640, 480, 640, 480, true},
        {fourcc::BGR4, fourcc::GBRG, 34, 2, 34, 2, true},
        {fourcc::BGR3, fourcc::GRBG, 34, 2, 34, 2, true},
        {fourcc::BGR4, fourcc::RGGB, 32, 480, 32, 480, false},
        {fourcc::BGR4, fourcc::RGGB, 33, 480, 33, 480, false},
        {fourcc::BGR4, fourcc::RGGB, 35, 480, 35, 480, false}, // odd width
        {fourcc::BGR4, fourcc::RGGB, 64, 481, 64, 481, false}, // odd height
        {fourcc::BGR4, fourcc::GBRG, 64, 1, 64, 1, false},
        {fourcc::BGR3, fourcc::BA81, 640, 480, 642, 480, false},
        {fourcc::BGR3, fourcc::BA81, 640, 480, 640, 478, false},
        {fourcc::RGB6, fourcc::GBRG, 640, 480, 640, 480, false},
        {fourcc::Y800, fourcc::GBRG, 640, 480, 640, 480, false},
        {fourcc::BGR3, fourcc::BA16, 640, 480, 640, 480, false},
        {fourcc::BGR3, fourcc::Y800, 640, 480, 640, 480, false},
        {fourcc::BGR3, fourcc::BA81, -64, 2, -64, 2, false},
    };
    for (const auto& gc : cases) {
        EXPECT_EQ(demosaic_edge_avx2_getter()(img::make_img_type(gc.dst, {gc.dst_w, gc.dst_h}),
                                              img::make_img_type(gc.src, {gc.w, gc.h})) != nullptr,
                  gc.served)
            << img::fcc_to_string(gc.src) << " to " << img::fcc_to_string(gc.dst) << " " << gc.w
            << "x" << gc.h;
    }
    const auto s = img::make_img_type(fourcc::BA81, {64, 4});
    EXPECT_NE(demosaic_edge_avx2_getter()(img::make_img_type(fourcc::BGR3, {64, 4}), s),
              demosaic_edge_avx2_getter()(img::make_img_type(fourcc::BGR4, {64, 4}), s));
}

} // namespace
