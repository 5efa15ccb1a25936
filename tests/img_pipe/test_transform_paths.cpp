// The transform paths frame by frame: 8-bit and deeper Bayer with white balance, colour matrix,
// gamma, sharpness and tone mapping, and the mono, YUV, BGR, PWL and polarization paths.

#include "transform_test_util.h"

#include "img_filter/pixelfix/k7m2_pixelfix.h"
#include "img_filter/pwl/transform_pwl.h"
#include "img_pipe/stage_functions.h"
#include "img_pipe/text_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using img::fourcc;
using namespace transform_test;
namespace fn = img_pipe::functions;

// Runs single frames through the transform pipeline and checks each result against flat expected
// colours or against the same stage kernels called by hand. The helpers at the top paint flat
// Bayer fields by asking bayer_color for each position's colour, and check "BGR4" output with
// bgr4_flat. Tests build a state with make_state, start from neutral_params, set only the options
// under test and call run_frame; its return value is read as the scratch bytes the frame used, so
// zero means no working copy was taken. Reference pictures come from make_manual_state and the
// stage functions, chained in the order the pipeline is expected to use. Source buffers are saved
// before a frame wherever a test must show the source was left unchanged.
enum { R = 0, G = 1, B = 2 };

// Colour of a Bayer position for the four colour orders.
int bayer_color(fourcc order, int x, int y) {
    // The parity of x and y gives the position inside the 2x2 Bayer cell. For example, (3, 2)
    // gives px = 1 and py = 0, which is green for RGGB.
    const int px = x & 1;
    const int py = y & 1;
    switch (order) {
    case fourcc::RGGB:
        return px == 0 && py == 0 ? R : px == 1 && py == 1 ? B : G;
    case fourcc::GRBG:
        return px == 1 && py == 0 ? R : px == 0 && py == 1 ? B : G;
    case fourcc::GBRG:
        return px == 0 && py == 1 ? R : px == 1 && py == 0 ? B : G;
    // Any order not listed takes the BGGR layout. This includes BA81, which the tests below pass,
    // so for BA81 (0, 0) is blue and (1, 1) is red.
    default:
        return px == 1 && py == 1 ? R : px == 0 && py == 0 ? B : G; // BGGR
    }
}

void fill_bayer8(test_image& image, fourcc order, int r, int g, int b) {
    // The array is indexed by the R, G and B enum values that bayer_color returns.
    const int v[3] = {r, g, b};
    for (int y = 0; y < image.desc.dim.cy; ++y) {
        for (int x = 0; x < image.desc.dim.cx; ++x) {
            // The cast keeps only the low 8 bits, so values above 255 would wrap.
            image.line(y)[x] = static_cast<std::uint8_t>(v[bayer_color(order, x, y)]);
        }
    }
}

// Same as fill_bayer8 but for 16-bit samples. The order argument only chooses the pattern and need
// not match the image's own fourcc, as the deeper Bayer tests show.
void fill_bayer16(test_image& image, fourcc order, int r, int g, int b) {
    const int v[3] = {r, g, b};
    for (int y = 0; y < image.desc.dim.cy; ++y) {
        for (int x = 0; x < image.desc.dim.cx; ++x) {
            image.line16(y)[x] = static_cast<std::uint16_t>(v[bayer_color(order, x, y)]);
        }
    }
}

// Every pixel of a "BGR4" image within tol of (b, g, r).
::testing::AssertionResult bgr4_flat(const test_image& image, int b, int g, int r, int tol = 1) {
    // Stops at the first pixel that misses and reports its coordinates and its blue, green and red
    // bytes. The fourth byte of each 4-byte pixel is not checked.
    for (int y = 0; y < image.desc.dim.cy; ++y) {
        const auto* p = image.line(y);
        for (int x = 0; x < image.desc.dim.cx; ++x) {
            if (std::abs(p[4 * x] - b) > tol || std::abs(p[4 * x + 1] - g) > tol ||
                std::abs(p[4 * x + 2] - r) > tol) {
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") = " << int(p[4 * x]) << ", "
                       << int(p[4 * x + 1]) << ", " << int(p[4 * x + 2]);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// ---- 8-bit Bayer to colour ---------------------------------------------------------------

TEST(TransformPathBayer8, NeutralEdgeDemosaicOfAFlatField) {
    // Covers all four Bayer orders, with BA81 going through bayer_color's default branch.
    for (auto order : {fourcc::BA81, fourcc::RGGB, fourcc::GRBG, fourcc::GBRG}) {
        auto s = make_state();
        test_image src(order, 32, 16);
        fill_bayer8(src, order, 120, 120, 120);
        // A saved copy of the source, used to show the frame did not write into it.
        const auto before = src.buffer;
        test_image dst(fourcc::BGR4, 32, 16);
        auto p = neutral_params();
        // A return value of 0 means the frame used no scratch memory.
        EXPECT_EQ(run_frame(*s, dst.desc, src.desc, p), 0u)
            << "no scratch for the plain edge demosaic";
        EXPECT_TRUE(bgr4_flat(dst, 120, 120, 120)) << img::fcc_to_string(order);
        EXPECT_EQ(src.buffer, before);
    }
}

// The edge demosaic balances the lines as it reads them: the source is neither changed nor
// copied. The matrix demosaic balances a writable source in place and a read-only one on a copy.
TEST(TransformPathBayer8, WhiteBalanceInTheEdgeDemosaicElseInPlaceOrOnACopy) {
    // read_only and matrix are the inputs. copied expects a nonzero scratch count, and
    // changed_in_place expects the balanced samples to appear in the source itself.
    struct row {
        bool read_only, matrix;
        bool copied, changed_in_place;
    };
    // Only the writable source with the matrix demosaic is changed in place. Only the read-only
    // source with the matrix demosaic is copied. The edge demosaic leaves the source untouched and
    // takes no copy either way.
    const row rows[] = {
        {false, false, false, false},
        {true, false, false, false},
        {false, true, false, true},
        {true, true, true, false},
    };
    for (const auto& r : rows) {
        auto s = make_state();
        test_image src(fourcc::BA81, 32, 16);
        // With gains red 2, blue 4 and green 1, the values 50, 100 and 25 all become 100, so each
        // row expects a flat grey of 100 within 2.
        fill_bayer8(src, fourcc::BA81, 50, 100, 25);
        const auto before = src.buffer;
        if (r.read_only) {
            src.desc.flags |= img::desc_flags::read_only;
        }
        test_image dst(fourcc::BGR4, 32, 16);
        auto p = neutral_params();
        p.prefer_matrix_demosaic = r.matrix;
        // The fields run enable, red, first green, blue, second green, as the rows of the next
        // test also pass them.
        p.whitebalance = {true, 2.f, 1.f, 4.f, 1.f};
        EXPECT_EQ(run_frame(*s, dst.desc, src.desc, p) != 0, r.copied)
            << r.read_only << " " << r.matrix;
        EXPECT_TRUE(bgr4_flat(dst, 100, 100, 100, 2)) << r.read_only << " " << r.matrix;
        if (r.changed_in_place) {
            // In BA81's layout (1, 1) is red (50 doubled) and (0, 0) is blue (25 times 4).
            EXPECT_NEAR(src.line(1)[1], 100, 1); // red, balanced in place
            EXPECT_NEAR(src.line(0)[0], 100, 1); // blue
        } else {
            EXPECT_EQ(src.buffer, before) << r.read_only << " " << r.matrix;
        }
    }
}

// Gains whose gain bytes are all 64 (1.0) change no sample: a read-only source is demosaiced
// where it is, and the result is the one without white balance. Gains that change samples are
// applied on a copy for the matrix demosaic and inside the edge demosaic, which takes no copy.
TEST(TransformPathBayer8, NeutralGainsTakeNoCopy) {
    // One random read-only source is shared by every row, and each row checks that it stays
    // unchanged.
    test_image src(fourcc::GRBG, 32, 16);
    transform_test::fill_random(src, 11);
    const auto before = src.buffer;
    src.desc.flags |= img::desc_flags::read_only;
    struct row {
        float r, gr, b, gb;
        bool matrix;
        bool neutral, copied;
    };
    // These values show that a gain becomes a byte equal to the gain times 64 with the fraction
    // dropped. 1.01 and 1.015 give 64 (neutral), while 1.02 gives 65. So the middle rows must
    // match the unbalanced picture and take no copy, while the 1.02 rows differ.
    const row rows[] = {
        {1.f, 1.f, 1.f, 1.f, false, true, false},
        {1.01f, 1.f, 1.015f, 1.f, false, true, false}, // 64.64 and 64.96 are gain byte 64
        {1.01f, 1.f, 1.015f, 1.f, true, true, false},
        {1.02f, 1.f, 1.f, 1.f, true, false, true},   // 65.28 is gain byte 65
        {1.02f, 1.f, 1.f, 1.f, false, false, false}, // balanced inside the edge demosaic
    };
    for (const auto& r : rows) {
        // The reference is the same demosaic route without white balance, run in its own fresh
        // state.
        test_image expected(fourcc::BGR4, 32, 16);
        {
            auto s = make_state();
            auto p = neutral_params();
            p.prefer_matrix_demosaic = r.matrix;
            run_frame(*s, expected.desc, src.desc, p);
        }
        auto s = make_state();
        test_image dst(fourcc::BGR4, 32, 16);
        auto p = neutral_params();
        p.prefer_matrix_demosaic = r.matrix;
        p.whitebalance = {true, r.r, r.gr, r.b, r.gb};
        EXPECT_EQ(run_frame(*s, dst.desc, src.desc, p) != 0, r.copied)
            << r.r << " " << r.b << " " << r.matrix;
        // A neutral row must match the unbalanced reference byte for byte. The last row changes
        // samples inside the edge demosaic and still uses no scratch.
        EXPECT_EQ(dst.buffer == expected.buffer, r.neutral) << r.r << " " << r.b << " " << r.matrix;
        EXPECT_EQ(src.buffer, before);
    }
}

// White balance inside the edge demosaic gives the bytes of balancing first and demosaicing the
// balanced frame, in slices on the pool, with the colour matrix and green smoothing on.
TEST(TransformPathBayer8, WhiteBalanceInTheEdgeDemosaicEqualsBalanceThenDemosaic) {
    // Both green gains differ from 1 as well, so all four Bayer positions are scaled.
    const img::whitebalance_params wb{true, 1.5f, 0.9f, 2.2f, 1.1f};
    for (const auto order : {fourcc::BA81, fourcc::GRBG}) {
        // A tall frame with random content gives the pool several slices.
        test_image src(order, 64, 256);
        transform_test::fill_random(src, 23);
        // Each run gets freshly built parameters, so every frame starts from the same settings.
        auto params = [] {
            auto p = neutral_params(3);
            p.apply_color_matrix = true;
            p.color_matrix_is_float = true;
            const float m[9] = {1.2f, -0.1f, -0.1f, -0.2f, 1.3f, -0.1f, 0.05f, -0.3f, 1.25f};
            std::copy(m, m + 9, p.color_matrix.f);
            p.sensor_fix = true;
            return p;
        };
        // The reference first balances a writable copy in place with the manual kernel. It then
        // demosaics that copy with no white balance set.
        test_image balanced(order, 64, 256);
        balanced.buffer = src.buffer;
        fn::apply_whitebalance(*make_manual_state(), balanced.desc, wb);
        test_image expected(fourcc::BGR4, 64, 256);
        {
            auto s = make_state();
            auto p = params();
            run_frame(*s, expected.desc, balanced.desc, p);
        }
        // Read-only or not, the edge demosaic must take no copy, match the reference and leave the
        // source bytes as they were.
        for (const bool read_only : {false, true}) {
            test_image source(order, 64, 256);
            source.buffer = src.buffer;
            if (read_only) {
                source.desc.flags |= img::desc_flags::read_only;
            }
            auto s = make_state();
            test_image dst(fourcc::BGR4, 64, 256);
            auto p = params();
            p.whitebalance = wb;
            EXPECT_EQ(run_frame(*s, dst.desc, source.desc, p), 0u) << read_only;
            EXPECT_EQ(dst.buffer, expected.buffer) << img::fcc_to_string(order) << " " << read_only;
            EXPECT_EQ(source.buffer, src.buffer) << read_only;
        }
    }
}

// The helper is called directly between transform_enter and transform_exit, after
// setup_transform_pipe has succeeded, with the flags shown. Gains of 2 are set, yet the output
// stays at 60 and no scratch is used, so with these flags the gains are not applied to the source.
TEST(TransformPathBayer8, WhiteBalanceAlreadyDoneTakesNoCopy) {
    auto s = make_state();
    test_image src(fourcc::RGGB, 32, 16);
    fill_bayer8(src, fourcc::RGGB, 60, 60, 60);
    src.desc.flags |= img::desc_flags::read_only;
    test_image dst(fourcc::BGR4, 32, 16);
    auto p = neutral_params();
    p.whitebalance = {true, 2.f, 1.f, 2.f, 1.f};
    ASSERT_TRUE(img_pipe::setup_transform_pipe(*s, dst.desc, src.desc));
    s->transform_enter(dst.desc, src.desc, p);
    img_pipe::transform_helper::transform_bayer8_to_bgr_helper(*s, dst.desc, src.desc, p, true,
                                                               false);
    EXPECT_EQ(s->scratch_used, 0u);
    s->transform_exit();
    EXPECT_TRUE(bgr4_flat(dst, 60, 60, 60));
}

// The same diagonal matrix is given once as floats and once in Q6 form, where 64 stands for 1.0.
TEST(TransformPathBayer8, ColourMatrixFloatAndQ6) {
    for (bool is_float : {true, false}) {
        auto s = make_state();
        test_image src(fourcc::GBRG, 32, 16);
        fill_bayer8(src, fourcc::GBRG, 40, 60, 30);
        test_image dst(fourcc::BGR4, 32, 16);
        auto p = neutral_params();
        p.apply_color_matrix = true;
        p.color_matrix_is_float = is_float;
        // Doubles red, keeps green, halves blue.
        if (is_float) {
            // Red 40 becomes 80, green 60 stays, and blue 30 becomes 15. So the BGR4 bytes are
            // expected to be 15, 60, 80.
            const float m[9] = {2, 0, 0, 0, 1, 0, 0, 0, 0.5f};
            std::copy(m, m + 9, p.color_matrix.f);
        } else {
            // 128, 64 and 32 are 2.0, 1.0 and 0.5 in units of 1/64.
            const std::int16_t m[9] = {128, 0, 0, 0, 64, 0, 0, 0, 32};
            std::copy(m, m + 9, p.color_matrix.q6);
        }
        run_frame(*s, dst.desc, src.desc, p);
        EXPECT_TRUE(bgr4_flat(dst, 15, 60, 80)) << is_float;
    }
}

TEST(TransformPathBayer8, MatrixDemosaicWhenPreferredOrNeeded) {
    test_image src(fourcc::BA81, 32, 16);
    fill_random(src, 21);
    // Each run works on a copy of src, so both routes start from identical bytes. The caller's
    // lambda sets only the option under test.
    auto run = [&](auto set) {
        auto s = make_state();
        test_image dst(fourcc::BGR4, 32, 16);
        auto p = neutral_params();
        set(p);
        auto copy = src;
        run_frame(*s, dst.desc, copy.desc, p);
        return dst;
    };
    const auto edge = run([](auto&) {});
    const auto matrix = run([](auto& p) { p.prefer_matrix_demosaic = true; });
    // On random data the edge and matrix demosaics must give different pictures, which proves the
    // preference changes the route.
    EXPECT_NE(edge.buffer, matrix.buffer);

    // The matrix route equals the matrix stage with unchanged colours.
    auto m = make_manual_state();
    test_image expected(fourcc::BGR4, 32, 16);
    img_filter::transform::by_matrix::by_alg_options options;
    // Every entry of the options' colour matrix is zeroed before the call, and the pipeline's
    // matrix route must match that stage exactly.
    for (float& v : options.color_matrix) {
        v = 0.f;
    }
    fn::transform_by_matrix_to_dst(*m, expected.desc, src.desc, options);
    EXPECT_EQ(matrix.buffer, expected.buffer);

    // Flat fields stay flat through the matrix demosaic.
    test_image flat(fourcc::BA81, 32, 16);
    fill_bayer8(flat, fourcc::BA81, 90, 90, 90);
    auto s = make_state();
    test_image dst(fourcc::BGR4, 32, 16);
    auto p = neutral_params();
    p.prefer_matrix_demosaic = true;
    run_frame(*s, dst.desc, flat.desc, p);
    // A flat 90 field must come out flat within 2 through the matrix demosaic.
    EXPECT_TRUE(bgr4_flat(dst, 90, 90, 90, 2));
}

TEST(TransformPathBayer8, I420IsYV12WithChromaExchanged) {
    test_image src(fourcc::RGGB, 32, 16);
    fill_random(src, 22);
    // One state serves both frames, so the second run also checks that a reused state gives
    // consistent output.
    auto s = make_state();
    test_image yv12(fourcc::YV12, 32, 16);
    test_image i420(fourcc::I420, 32, 16);
    auto p = neutral_params();
    run_frame(*s, yv12.desc, src.desc, p);
    run_frame(*s, i420.desc, src.desc, p);
    // For 32x16 the luma plane is 512 bytes, and each quarter-size chroma plane is 128 bytes.
    const std::size_t luma = 32 * 16;
    const std::size_t chroma = luma / 4;
    EXPECT_TRUE(std::equal(yv12.buffer.begin(), yv12.buffer.begin() + luma, i420.buffer.begin()));
    // YV12's first chroma plane must equal I420's second, and the next check compares YV12's
    // second plane with I420's first.
    EXPECT_TRUE(std::equal(yv12.buffer.begin() + luma, yv12.buffer.begin() + luma + chroma,
                           i420.buffer.begin() + luma + chroma));
    EXPECT_TRUE(std::equal(yv12.buffer.begin() + luma + chroma, yv12.buffer.end(),
                           i420.buffer.begin() + luma));
    // The chroma regions must differ overall, otherwise swapped planes could not be told apart on
    // this input.
    EXPECT_NE(std::vector<std::uint8_t>(yv12.buffer.begin() + luma, yv12.buffer.end()),
              std::vector<std::uint8_t>(i420.buffer.begin() + luma, i420.buffer.end()));
}

// Gamma and sharpness go through planar YUV: matrix demosaic into "YU8p", the gamma table on
// its Y plane, sharpness into a second "YU8p", then the conversion.
TEST(TransformPathBayer8, GammaAndSharpnessThroughPlanarYuv) {
    struct yuv_case {
        fourcc dst;
        float gamma;
        int sharpness;
    };
    // The three cases are gamma only into YV12, sharpness only into BGR4, and both together into
    // BGR4.
    for (const auto& c : {yuv_case{fourcc::YV12, 0.8f, 0}, yuv_case{fourcc::BGR4, 1.f, 3},
                          yuv_case{fourcc::BGR4, 0.6f, 2}}) {
        test_image src(fourcc::GRBG, 32, 16);
        fill_random(src, 23);
        auto s = make_state();
        test_image dst(c.dst, 32, 16);
        auto p = neutral_params();
        p.gamma = c.gamma;
        p.sharpness = c.sharpness;
        // The frame runs on a copy, so the reference below starts from the untouched random bytes.
        auto work = src;
        run_frame(*s, dst.desc, work.desc, p);

        auto m = make_manual_state();
        test_image yuv(fourcc::YU8p, 32, 16);
        test_image sharp(fourcc::YU8p, 32, 16);
        test_image expected(c.dst, 32, 16);
        img_filter::transform::by_matrix::by_alg_options options;
        for (float& v : options.color_matrix) {
            v = 0.f;
        }
        fn::transform_by_matrix_to_dst(*m, yuv.desc, src.desc, options);
        // Gamma 1 and sharpness 0 skip their stages, and out tracks whichever planar image came
        // last.
        if (c.gamma != 1.f) {
            fn::apply_lut(*m, yuv.desc, m->get_lut_context(c.gamma));
        }
        const auto* out = &yuv;
        if (c.sharpness != 0) {
            fn::transform_sharpness_denoise(*m, sharp.desc, yuv.desc, c.sharpness, 0);
            out = &sharp;
        }
        // The final conversion from planar YUV into the destination format must succeed for the
        // comparison to mean anything.
        ASSERT_TRUE(fn::transform_image(*m, expected.desc, out->desc));
        EXPECT_EQ(dst.buffer, expected.buffer) << img::fcc_to_string(c.dst);
    }
}

TEST(TransformPathBayer8, ToneMappingFactors) {
    test_image src(fourcc::BA81, 32, 16);
    fill_random(src, 24);
    // One state and one parameter set are carried through all three frames, so settings made
    // earlier stay in force.
    auto s = make_state();
    test_image plain(fourcc::BGR4, 32, 16);
    auto p = neutral_params();
    auto copy = src;
    run_frame(*s, plain.desc, copy.desc, p);

    // Given factors with scale 0: no tone mapping and nothing written back.
    test_image given(fourcc::BGR4, 32, 16);
    // The scale is not set here, so it keeps its neutral_params value. The test expects that to
    // mean no tone mapping at all: the output equals the plain frame and the given offset is not
    // overwritten.
    p.tonemapping_enable = true;
    p.tonemapping_factors_given = true;
    p.tonemapping_contrast_power = 0.3f;
    p.tonemapping_offset = 0.25f;
    copy = src;
    run_frame(*s, given.desc, copy.desc, p);
    EXPECT_EQ(given.buffer, plain.buffer);
    EXPECT_EQ(p.tonemapping_offset, 0.25f);

    // Computed factors are written back and change the picture.
    test_image mapped(fourcc::BGR4, 32, 16);
    // Tone mapping and the 0.25 offset are still set from above. Computing the factors must store
    // a nonzero scale and contrast power back into p and change the picture.
    p.tonemapping_factors_given = false;
    p.tonemapping_intensity = 2.f;
    copy = src;
    run_frame(*s, mapped.desc, copy.desc, p);
    EXPECT_NE(p.tonemapping_scale, 0.f);
    EXPECT_NE(p.tonemapping_contrast_power, 0.f);
    EXPECT_NE(mapped.buffer, plain.buffer);
}

// ---- deeper Bayer ------------------------------------------------------------------------

TEST(TransformPathDeepBayer, TenBitToRawIsNeverBalanced) {
    auto s = make_state();
    test_image src(fourcc::BA10, 16, 8);
    // 400, 800 and 200 are ten-bit values laid out in the GRBG pattern.
    fill_bayer16(src, fourcc::GRBG, 400, 800, 200);
    test_image dst(fourcc::RAW1, 16, 8);
    auto p = neutral_params();
    p.whitebalance = {true, 2.f, 1.f, 2.f, 1.f};
    // Gains of 2 are set, but the expected bytes are just the samples reduced by 4. For example,
    // 400 becomes 100 and 200 becomes 50, so the raw output carries no balance.
    run_frame(*s, dst.desc, src.desc, p);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int expect[3] = {100, 200, 50};
            EXPECT_EQ(dst.line(y)[x], expect[bayer_color(fourcc::GRBG, x, y)]) << x << "," << y;
        }
    }
}

TEST(TransformPathDeepBayer, UnpackedSamplesBalancedInTheDestination) {
    // The same frame is run with white balance off and then on, and the two outputs are compared
    // position by position.
    auto run = [](bool wb) {
        auto s = make_state();
        test_image src(fourcc::BA10, 16, 8);
        fill_bayer16(src, fourcc::GRBG, 100, 200, 50);
        test_image dst(fourcc::BA16, 16, 8);
        auto p = neutral_params();
        p.whitebalance = {wb, 2.f, 1.f, 3.f, 1.f};
        run_frame(*s, dst.desc, src.desc, p);
        return dst;
    };
    auto plain = run(false);
    auto balanced = run(true);
    // Red doubled, blue tripled, green kept (within the kernel's gain resolution).
    EXPECT_NEAR(balanced.line16(0)[1], 2 * plain.line16(0)[1], plain.line16(0)[1] / 32 + 1);
    EXPECT_NEAR(balanced.line16(1)[0], 3 * plain.line16(1)[0], plain.line16(1)[0] / 32 + 1);
    EXPECT_EQ(balanced.line16(0)[0], plain.line16(0)[0]);
}

TEST(TransformPathDeepBayer, EightBitBayerToRaw) {
    for (bool wb : {false, true}) {
        auto s = make_state();
        test_image src(fourcc::RGGB, 16, 8);
        // 40, 80 and 20 in RGGB: with gains 2 and 4 both red and blue reach 80, the same as green.
        fill_bayer8(src, fourcc::RGGB, 40, 80, 20);
        test_image dst(fourcc::RAW1, 16, 8);
        auto p = neutral_params();
        p.whitebalance = {wb, 2.f, 1.f, 4.f, 1.f};
        auto copy = src;
        run_frame(*s, dst.desc, copy.desc, p);
        if (wb) {
            // (0, 0) is red and (1, 1) is blue in RGGB, and (0, 1) is green, which must stay
            // exactly 80.
            EXPECT_NEAR(dst.line(0)[0], 80, 1);
            EXPECT_NEAR(dst.line(1)[1], 80, 1);
            EXPECT_EQ(dst.line(0)[1], 80);
            EXPECT_EQ(copy.buffer, src.buffer) << "the source is not balanced";
        } else {
            // Without balance, the 8-bit raw output is a byte-for-byte copy of the Bayer source.
            EXPECT_EQ(dst.buffer, src.buffer);
        }
    }
}

TEST(TransformPathDeepBayer, SixteenBitToRgb64FromReadOnlySource) {
    auto s = make_state();
    test_image src(fourcc::BG16, 32, 16);
    // The field is flat at 30000, so the pattern order used to fill it does not matter.
    fill_bayer16(src, fourcc::BA81, 30000, 30000, 30000);
    src.desc.flags |= img::desc_flags::read_only;
    const auto before = src.buffer;
    test_image dst(fourcc::RGB6, 32, 16);
    auto p = neutral_params();
    p.whitebalance = {true, 1.5f, 1.f, 1.5f, 1.f};
    p.tonemapping_enable = true;
    run_frame(*s, dst.desc, src.desc, p);
    EXPECT_EQ(src.buffer, before);
    // RGB6 holds four 16-bit values per pixel, so this addresses pixel (7, 5). The frame must
    // produce a picture that is not black there.
    const auto* px = reinterpret_cast<const std::uint16_t*>(dst.line(5)) + 4 * 7;
    EXPECT_GT(px[0] + px[1] + px[2], 0);
}

TEST(TransformPathDeepBayer, SixteenBitFlatFieldStaysFlat) {
    auto s = make_state();
    test_image src(fourcc::RG16, 32, 16);
    fill_bayer16(src, fourcc::RGGB, 20000, 20000, 20000);
    test_image dst(fourcc::RGB6, 32, 16);
    auto p = neutral_params();
    run_frame(*s, dst.desc, src.desc, p);
    for (int y = 0; y < 16; ++y) {
        const auto* px = reinterpret_cast<const std::uint16_t*>(dst.line(y));
        for (int x = 0; x < 32; ++x) {
            // Each pixel has four 16-bit values. A flat 20000 field must stay within 300 in every
            // colour channel.
            ASSERT_NEAR(px[4 * x], 20000, 300) << x << "," << y;
            ASSERT_NEAR(px[4 * x + 1], 20000, 300);
            ASSERT_NEAR(px[4 * x + 2], 20000, 300);
        }
    }
}

TEST(TransformPathDeepBayer, TwelveBitToBgr4BalancesInTheEightBitChain) {
    auto s = make_state();
    test_image src(fourcc::RG12, 32, 16);
    // Reduced to 8 bits these become 50, 100 and 25. Gains 2 and 4 then make all three 100, which
    // shows the balance happens after the reduction.
    fill_bayer16(src, fourcc::RGGB, 800, 1600, 400);
    test_image dst(fourcc::BGR4, 32, 16);
    auto p = neutral_params();
    p.whitebalance = {true, 2.f, 1.f, 4.f, 1.f};
    run_frame(*s, dst.desc, src.desc, p);
    EXPECT_TRUE(bgr4_flat(dst, 100, 100, 100, 2));
}

// Packed 12-bit Bayer reduces to the same 8-bit picture as its unpacked 16-bit twin.
TEST(TransformPathDeepBayer, PackedTwelveBitMatchesTheUnpackedPath) {
    test_image packed(fourcc::GRCP, 32, 16);
    fill_random(packed, 25);
    auto m = make_manual_state();
    test_image unpacked(fourcc::BA12, 32, 16);
    // The 16-bit layout of the same samples (12 significant bits).
    test_image wide(fourcc::BA16, 32, 16);
    // The transform into BA16 must succeed. The shift by 4 below then shows the 12 significant
    // bits sit at the top of each 16-bit sample.
    ASSERT_TRUE(fn::transform_image(*m, wide.desc, packed.desc));
    // Half the byte count is the number of 16-bit samples.
    for (std::size_t i = 0; i < wide.buffer.size() / 2; ++i) {
        reinterpret_cast<std::uint16_t*>(unpacked.buffer.data())[i] =
            reinterpret_cast<const std::uint16_t*>(wide.buffer.data())[i] >> 4;
    }
    for (auto dfcc : {fourcc::BGR4, fourcc::I420}) {
        auto s = make_state();
        test_image a(dfcc, 32, 16);
        test_image b(dfcc, 32, 16);
        auto p = neutral_params();
        // A saturation other than neutral sends both frames through the colour adjustment as well.
        p.saturation = 0.9f;
        run_frame(*s, a.desc, packed.desc, p);
        run_frame(*s, b.desc, unpacked.desc, p);
        // The two pictures may differ by at most one per byte, compared over every byte of the
        // destination.
        int diff = 0;
        for (std::size_t i = 0; i < a.buffer.size(); ++i) {
            diff = std::max(diff, std::abs(a.buffer[i] - b.buffer[i]));
        }
        EXPECT_LE(diff, 1) << img::fcc_to_string(dfcc);
    }
}

// ---- mono, YUV and BGR ---------------------------------------------------------------------

TEST(TransformPathMono, Mono8CopyAndBrightness) {
    test_image src(fourcc::Y800, 16, 8);
    fill_random(src, 31, 0x7F);
    auto s = make_state();
    test_image dst(fourcc::Y800, 16, 8);
    auto p = neutral_params();
    // With neutral parameters, mono 8 to mono 8 is a plain copy.
    run_frame(*s, dst.desc, src.desc, p);
    EXPECT_EQ(dst.buffer, src.buffer);

    p.brightness = 10;
    run_frame(*s, dst.desc, src.desc, p);
    auto m = make_manual_state();
    auto expected = src;
    // Brightness 10 reaches the kernel as 10/256 with contrast 0, and the pipeline must match that
    // call exactly.
    fn::apply_brightness_contrast_params(*m, expected.desc, 10.f / 256.f, 0.f);
    EXPECT_EQ(dst.buffer, expected.buffer);
    EXPECT_NE(dst.buffer, src.buffer);
}

TEST(TransformPathMono, Mono16SharpnessAndToneMappingLeaveReadOnlySource) {
    test_image src(fourcc::Y16, 32, 16);
    fill_random16(src, 32, 12);
    src.desc.flags |= img::desc_flags::read_only;
    const auto before = src.buffer;
    auto s = make_state();
    test_image dst(fourcc::Y16, 32, 16);
    auto p = neutral_params();
    p.sharpness = 2;
    p.tonemapping_enable = true;
    p.tonemapping_intensity = 1.f;
    // With a read-only source, sharpness and tone mapping use exactly one source-sized block of
    // scratch, and the source stays unchanged.
    const auto used = run_frame(*s, dst.desc, src.desc, p);
    EXPECT_EQ(src.buffer, before);
    EXPECT_EQ(used, src.buffer.size());
    EXPECT_NE(dst.buffer, std::vector<std::uint8_t>(dst.buffer.size(), 0));
}

TEST(TransformPathMono, SmoothingOnMono16DoesNothingAndBlocksTheOtherFixes) {
    test_image src(fourcc::Y16, 16, 8);
    fill_random16(src, 33, 16);
    auto s = make_state();
    test_image dst(fourcc::Y16, 16, 8);
    auto p = neutral_params();
    p.smooth_2x2 = true;
    p.sensor_fix = true;
    p.pixel_fix = true;
    run_frame(*s, dst.desc, src.desc, p);
    // With 2x2 smoothing requested on a 16-bit mono frame, the output equals the source even
    // though the sensor and pixel corrections are also set.
    EXPECT_EQ(dst.buffer, src.buffer);
}

TEST(TransformPathMono, SensorCorrectionsMatchTheirKernels) {
    test_image src(fourcc::Y800, 32, 16);
    fill_random(src, 34, 0x3F);
    // A fixed pattern on the 2x2 cells.
    for (int y = 0; y < 16; y += 2) {
        for (int x = 0; x < 32; x += 2) {
            src.line(y)[x] = static_cast<std::uint8_t>(src.line(y)[x] / 2);
        }
    }
    auto m = make_manual_state();
    {
        auto s = make_state();
        test_image dst(fourcc::Y800, 32, 16);
        auto p = neutral_params();
        p.smooth_2x2 = true;
        run_frame(*s, dst.desc, src.desc, p);
        auto expected = src;
        fn::apply_2x2_smooth_y8(*m, expected.desc);
        EXPECT_EQ(dst.buffer, expected.buffer);
        EXPECT_NE(dst.buffer, src.buffer);
    }
    {
        auto s = make_state();
        test_image dst(fourcc::Y800, 32, 16);
        auto p = neutral_params();
        p.pixel_fix = true;
        run_frame(*s, dst.desc, src.desc, p);
        auto expected = src;
        // 16 spare bytes let the pointer be rounded up to a 16-byte boundary. For example, an
        // address ending in 0x09 becomes one ending in 0x10, and the kernel is told the original
        // usable size.
        std::vector<std::uint8_t> scratch(img_filter::k7m2_pixelfix::get_scratch_space_size(
                                              img::make_img_type(fourcc::Y800, {32, 16})) +
                                          16);
        auto* aligned = reinterpret_cast<std::uint8_t*>(
            (reinterpret_cast<std::uintptr_t>(scratch.data()) + 15) & ~std::uintptr_t{15});
        fn::apply_k7m2_pixelfix(*m, expected.desc, aligned, scratch.size() - 16);
        EXPECT_EQ(dst.buffer, expected.buffer);
    }
    {
        // The mono sensor correction evens out the four cell positions.
        auto s = make_state();
        test_image flatish(fourcc::Y800, 32, 16);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 32; ++x) {
                // 50 only where both x and y are even, 100 everywhere else. The correction must
                // lift (0, 0) to about 100 and leave (1, 1) at exactly 100.
                flatish.line(y)[x] = ((x | y) & 1) ? 100 : 50;
            }
        }
        test_image dst(fourcc::Y800, 32, 16);
        auto p = neutral_params();
        p.sensor_fix = true;
        run_frame(*s, dst.desc, flatish.desc, p);
        EXPECT_NEAR(dst.line(0)[0], 100, 1);
        EXPECT_EQ(dst.line(1)[1], 100);
    }
}

TEST(TransformPathMono, MonoToBgrx) {
    // Each source holds the same ramp: line y has the value 20y + 10 in its top 8 bits.
    for (auto src_fcc : {fourcc::Y800, fourcc::Y16, fourcc::Y12p}) {
        test_image src(src_fcc, 16, 8);
        if (src_fcc == fourcc::Y800) {
            for (int y = 0; y < 8; ++y) {
                std::fill(src.line(y), src.line(y) + 16, static_cast<std::uint8_t>(20 * y + 10));
            }
        } else if (src_fcc == fourcc::Y16) {
            for (int y = 0; y < 8; ++y) {
                // The ramp value goes in the high byte of the 16-bit sample.
                std::fill(src.line16(y), src.line16(y) + 16,
                          static_cast<std::uint16_t>((20 * y + 10) << 8));
            }
        } else {
            // 12-bit samples 0x(20y+10)0 packed two in three bytes: every byte pattern repeats.
            auto m = make_manual_state();
            test_image wide(fourcc::Y16, 16, 8);
            for (int y = 0; y < 8; ++y) {
                std::fill(wide.line16(y), wide.line16(y) + 16,
                          static_cast<std::uint16_t>((20 * y + 10) << 8));
            }
            std::fill(src.buffer.begin(), src.buffer.end(), 0);
            for (int y = 0; y < 8; ++y) {
                // Byte layout of the bit stream: 12 bits per sample, least significant first.
                std::uint8_t* line = src.line(y);
                for (int x = 0; x < 16; ++x) {
                    const unsigned v = static_cast<unsigned>(20 * y + 10) << 4;
                    // Sample x starts at bit 12x. Sample 1, for example, begins at bit 4 of byte
                    // 1.
                    const int bit = 12 * x;
                    for (int b = 0; b < 12; ++b) {
                        if (v & (1u << b)) {
                            line[(bit + b) / 8] |= static_cast<std::uint8_t>(1u << ((bit + b) % 8));
                        }
                    }
                }
            }
        }
        for (auto dst_fcc : {fourcc::BGR4, fourcc::BGR3}) {
            // BGR3 is only exercised from the 8-bit mono source.
            if (dst_fcc == fourcc::BGR3 && src_fcc != fourcc::Y800) {
                continue;
            }
            auto s = make_state();
            test_image dst(dst_fcc, 16, 8);
            auto p = neutral_params();
            // As the element hands it over: bottom-up; the picture lands upright in memory.
            run_frame(*s, dst.bottom_up(), src.desc, p);
            // At every line the first pixel's blue, the last pixel's green and the middle pixel's
            // red must equal that line's ramp value. This shows each source line lands at the same
            // row.
            const int bpp = dst_fcc == fourcc::BGR4 ? 4 : 3;
            for (int y = 0; y < 8; ++y) {
                const auto* px = dst.line(y);
                EXPECT_EQ(px[0], 20 * y + 10) << img::fcc_to_string(src_fcc) << " line " << y;
                EXPECT_EQ(px[bpp * 15 + 1], 20 * y + 10);
                EXPECT_EQ(px[bpp * 7 + 2], 20 * y + 10);
            }
        }
    }
}

TEST(TransformPathYuv, CopyWhenNeutralAdjustedOtherwise) {
    for (auto fcc : {fourcc::YUY2, fourcc::Y411}) {
        test_image src(fcc, 32, 8);
        fill_random(src, 41);
        auto s = make_state();
        test_image dst(fcc, 32, 8);
        auto p = neutral_params();
        // Neutral parameters copy YUY2 and Y411 unchanged, with no scratch.
        EXPECT_EQ(run_frame(*s, dst.desc, src.desc, p), 0u);
        EXPECT_EQ(dst.buffer, src.buffer);

        // The reference shows that saturation 5 reaches the planar kernel as 4, with hue,
        // brightness and contrast at 0. The packed format is converted to planar, adjusted and
        // converted back.
        p.saturation = 5.f;
        run_frame(*s, dst.desc, src.desc, p);
        auto m = make_manual_state();
        test_image planar(fourcc::YU8p, 32, 8);
        test_image expected(fcc, 32, 8);
        ASSERT_TRUE(fn::transform_image(*m, planar.desc, src.desc));
        fn::apply_saturation_hue_params(*m, planar.desc, 4.f, 0.f);
        fn::apply_brightness_contrast_params(*m, planar.desc, 0.f, 0.f);
        ASSERT_TRUE(fn::transform_image(*m, expected.desc, planar.desc));
        EXPECT_EQ(dst.buffer, expected.buffer) << img::fcc_to_string(fcc);
        EXPECT_NE(dst.buffer, src.buffer);
    }
}

TEST(TransformPathBgr, CopyTurnsTheLines) {
    for (auto fcc : {fourcc::BGR4, fourcc::BGR3}) {
        test_image src(fcc, 5, 4);
        fill_random(src, 42);
        test_image dst(fcc, 5, 4);
        auto s = make_state();
        auto p = neutral_params();
        run_frame(*s, dst.desc, src.desc, p);
        // A line is 20 bytes for BGR4 or 15 for BGR3 at width 5.
        const int line = 5 * (fcc == fourcc::BGR4 ? 4 : 3);
        for (int y = 0; y < 4; ++y) {
            EXPECT_TRUE(std::equal(src.line(y), src.line(y) + line, dst.line(3 - y)));
        }
    }
}

// ---- PWL -----------------------------------------------------------------------------------

void fill_pwl2(test_image& image, std::uint32_t seed) {
    fill_random16(image, seed, 12);
}

TEST(TransformPathPwl, FloatImageIsTheDecompandedValue) {
    test_image src(fourcc::PWL2, 16, 8);
    fill_pwl2(src, 51);
    auto s = make_state();
    test_image dst(fourcc::RGf0, 16, 8);
    auto p = neutral_params();
    run_frame(*s, dst.desc, src.desc, p);
    for (int y = 0; y < 8; ++y) {
        const auto* f = reinterpret_cast<const float*>(dst.line(y));
        for (int x = 0; x < 16; ++x) {
            // Each float must equal the single-sample decompanding of its 16-bit source value.
            // ASSERT stops at the first mismatch.
            ASSERT_FLOAT_EQ(f[x], transform_pwl_internal::transform_pwl_to_float_single_value(
                                      src.line16(y)[x]));
        }
    }
}

TEST(TransformPathPwl, GainIsClampedAndIgnoredWithToneMapping) {
    test_image src(fourcc::PWL2, 32, 16);
    fill_pwl2(src, 52);
    auto run = [&](float gain, bool tonemapping) {
        auto s = make_state();
        test_image dst(fourcc::BGR4, 32, 16);
        auto p = neutral_params();
        p.hdr_gain_db = gain;
        p.tonemapping_enable = tonemapping;
        p.tonemapping_intensity = 1.f;
        run_frame(*s, dst.desc, src.desc, p);
        return dst.buffer;
    };
    // Gains above the top of the range give the same picture as 120 dB, and negative gains the
    // same as 0. A gain inside the range, 12 dB, changes the output. With tone mapping on, the
    // gain has no effect.
    EXPECT_EQ(run(150.f, false), run(120.f, false));
    EXPECT_EQ(run(-3.f, false), run(0.f, false));
    EXPECT_NE(run(12.f, false), run(0.f, false));
    EXPECT_EQ(run(12.f, true), run(0.f, true));
}

// Odd sizes leave the 8-bit Bayer piece at a length that is not a multiple of 4; the float
// image taken after it must still be aligned (UBSan reports misaligned float stores otherwise).
TEST(TransformPathPwl, ToneMappedOddSizesUseAlignedFloatScratch) {
    // For example, 17x5 is 85 samples, which is not a multiple of 4.
    for (const img::dim d : {img::dim{17, 5}, img::dim{33, 9}, img::dim{641, 3}}) {
        SCOPED_TRACE(std::to_string(d.cx) + "x" + std::to_string(d.cy));
        test_image src(fourcc::PWL2, d.cx, d.cy);
        fill_pwl2(src, 54);
        auto s = make_state();
        test_image dst(fourcc::BGR4, d.cx, d.cy);
        auto p = neutral_params();
        p.tonemapping_enable = true;
        p.tonemapping_intensity = 1.f;
        const auto used = run_frame(*s, dst.desc, src.desc, p);
        // The frame must have picked a transform function, and its scratch use must fit in the
        // state's scratch.
        ASSERT_NE(s->transform_func, nullptr);
        EXPECT_LE(used, s->scratch.size());
    }
}

TEST(TransformPathPwl, WhiteBalanceHappensInTheDecompanding) {
    test_image src(fourcc::PWL2, 32, 16);
    fill_pwl2(src, 53);
    auto s = make_state();
    test_image dst(fourcc::BGR4, 32, 16);
    auto p = neutral_params();
    p.whitebalance = {true, 2.f, 1.f, 1.5f, 1.f};
    p.hdr_gain_db = 6.f;
    run_frame(*s, dst.desc, src.desc, p);

    auto m = make_manual_state();
    // The reference decompands into 8-bit RGGB using maps built for 6 dB and the same gains. It
    // then demosaics with neutral parameters through the helper.
    test_image bayer(fourcc::RGGB, 32, 16);
    img_filter::pwl12_to_fcc8_wb_map_data maps;
    img_filter::transform::pwl::update_pwl12_to_fcc8_wb_map_data(
        maps, img::pwl_transform_params{6.f}, p.whitebalance);
    img_filter::filter_params fp{p.whitebalance, &maps};
    ASSERT_TRUE(fn::transform_image(*m, bayer.desc, src.desc, fp));
    test_image expected(fourcc::BGR4, 32, 16);
    auto q = neutral_params();
    img_pipe::transform_helper::transform_bayer8_to_bgr_helper(*m, expected.desc, bayer.desc, q,
                                                               true, true);
    // Balancing inside the decompanding must reproduce that two-step result byte for byte.
    EXPECT_EQ(dst.buffer, expected.buffer);
}

// ---- polarization --------------------------------------------------------------------------

TEST(TransformPathPolarization, RawCopies) {
    {
        test_image src(fourcc::P180, 16, 8);
        fill_random(src, 61);
        // The destination is half the width and height, and its bytes must equal the first bytes
        // of the source in order.
        test_image dst(fourcc::RAW1, 8, 4);
        auto s = make_state();
        auto p = neutral_params();
        run_frame(*s, dst.desc, src.desc, p);
        EXPECT_TRUE(std::equal(dst.buffer.begin(), dst.buffer.end(), src.buffer.begin()));
    }
    {
        test_image src(fourcc::P1Cp, 16, 8);
        fill_random(src, 62);
        test_image dst(fourcc::RAW2, 16, 8);
        auto s = make_state();
        auto p = neutral_params();
        run_frame(*s, dst.desc, src.desc, p);
        auto m = make_manual_state();
        test_image expected(fourcc::RAW2, 16, 8);
        // The reference reads the same packed bytes as 12-bit packed mono.
        auto as_mono = src.desc;
        as_mono.type = fourcc::Y12p;
        ASSERT_TRUE(fn::transform_image(*m, expected.desc, as_mono));
        EXPECT_EQ(dst.buffer, expected.buffer);
    }
}

TEST(TransformPathPolarization, ColourAdiFromPackedSource) {
    test_image src(fourcc::P2CP, 32, 16);
    fill_random(src, 63);
    test_image dst(fourcc::ADC2, 16, 8);
    auto s = make_state();
    auto p = neutral_params();
    const auto used = run_frame(*s, dst.desc, src.desc, p);
    // The scratch used must be at least what transform_polarization_img_to_XX_info asks for for
    // this pair, and at most what the state holds.
    EXPECT_GE(used,
              img_pipe::transform_polarization_img_to_XX_info(dst.desc, src.desc).scratch_size);
    EXPECT_LE(used, s->scratch.size());
    EXPECT_NE(dst.buffer, std::vector<std::uint8_t>(dst.buffer.size(), 0));
}

TEST(TransformPathPolarization, VisualisationModes) {
    test_image mono(fourcc::P180, 32, 16);
    fill_random(mono, 64);
    auto run = [](const test_image& src, int mode) {
        auto s = make_state();
        // The visualisation output is half the source width and height.
        test_image dst(fourcc::BGR4, src.desc.dim.cx / 2, src.desc.dim.cy / 2);
        auto p = neutral_params();
        p.polarization_mode = mode;
        run_frame(*s, dst.desc, src.desc, p);
        return dst;
    };
    // Mode -1 gives the same picture as mode 0, and mode 1 gives a different one.
    EXPECT_EQ(run(mono, -1).buffer, run(mono, 0).buffer);
    EXPECT_NE(run(mono, 1).buffer, run(mono, 0).buffer);

    test_image color(fourcc::P280, 256, 64);
    fill_random(color, 65);
    // For this colour source, mode 7 draws the notice box checked below.
    const auto notice = run(color, 7);
    // The notice box is centred: its middle line holds red background and white glyph pixels.
    bool red = false;
    bool white = false;
    const auto* line = notice.line(notice.desc.dim.cy / 2);
    for (int x = 0; x < notice.desc.dim.cx; ++x) {
        // A pure red pixel is blue 0, green 0 and red 255 in BGR4 byte order.
        red |= line[4 * x] == 0 && line[4 * x + 1] == 0 && line[4 * x + 2] == 255;
        white |= line[4 * x] == 255 && line[4 * x + 1] == 255 && line[4 * x + 2] == 255;
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(white);
    EXPECT_EQ(notice.line(0)[0], 0) << "outside the box the destination is left alone";
    // Mode 4 must also change the picture compared with mode 0.
    EXPECT_NE(run(color, 4).buffer, run(color, 0).buffer);
}

} // namespace
