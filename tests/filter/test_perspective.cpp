// The perspective filter: its parameters, the remap table of a 640 x 480 frame, edges, pixels
// without a source, rebuilds and loaded settings.

#include <algorithm>

#include <gtest/gtest.h>

#include "filter/perspective_filter.h"
#include "frame.h"

namespace {

using filter::Perspective::PerspectiveFilter;
using filter_test::Frame;
using zor_imagesource::image_type;

using filter_test::kFill;

// Runs one frame of a width x height RGB32 image through a filter with this strength.
void run(PerspectiveFilter& f, Frame& src, Frame& dst) {
    // An ASSERT inside a helper ends only this helper on failure, not the calling test.
    // initializeKernel runs before each frame.
    ASSERT_TRUE(f.initializeKernel(image_type::RGB32));
    f.transform(src.d, dst.d);
}

TEST(PerspectiveFilter, Parameters) {
    PerspectiveFilter f;
    EXPECT_EQ(f.name, L"Perspective Correction");
    ASSERT_EQ(f.parameterList.size(), 4u);
    // The casts check each parameter's concrete type as well as its position; a wrong type yields
    // null and stops the test at the ASSERT below.
    const auto* strength = dynamic_cast<helper::IntParameter*>(f.parameterList[1].get());
    const auto* vertical = dynamic_cast<helper::floatParameter*>(f.parameterList[2].get());
    const auto* horizontal = dynamic_cast<helper::floatParameter*>(f.parameterList[3].get());
    ASSERT_TRUE(strength && vertical && horizontal);
    EXPECT_EQ(strength->name, L"Strength");
    // Strength runs -64 to 128, with both its current and default value at 0.
    EXPECT_EQ(
        std::tuple(strength->min, strength->max, strength->value.load(), strength->defaultValue),
        std::tuple(-64, 128, 0, 0));
    EXPECT_EQ(vertical->name, L"Vertical Offset");
    EXPECT_EQ(horizontal->name, L"Horizontal Offset");
    // Both offsets share the range -0.5 to 0.5 and start at 0.
    EXPECT_EQ(std::tuple(vertical->min, vertical->max, vertical->value.load()),
              std::tuple(-0.5f, 0.5f, 0.0f));
    EXPECT_EQ(f.getSupportedInputFormats(), std::vector<image_type>{image_type::RGB32});
}

// One table entry to check: strength, a destination pixel, the source pixel it maps to, and its
// four weights x0, x1, y0, y1.
struct MapCase {
    int strength;
    int x, y;
    int rx, ry;
    std::array<int, 4> w;
};

class PerspectiveMap : public ::testing::TestWithParam<MapCase> {};

TEST_P(PerspectiveMap, EntryOf640x480) {
    const auto& p = GetParam();
    PerspectiveFilter f;
    f.setValue(L"Strength", p.strength);
    Frame src(image_type::RGB32, 640, 480);
    Frame dst(image_type::RGB32, 640, 480);
    run(f, src, dst);
    // Tables hold one entry per destination pixel in row-major order, so pixel (x, y) is entry y *
    // 640 + x.
    const std::size_t i = static_cast<std::size_t>(p.y) * 640 + p.x;
    ASSERT_EQ(f.remapTable().size(), 640u * 480u);
    EXPECT_EQ(f.remapTable()[i].x, p.rx);
    EXPECT_EQ(f.remapTable()[i].y, p.ry);
    const auto w = f.weightTable()[i];
    EXPECT_EQ((std::array<int, 4>{w.x0, w.x1, w.y0, w.y1}), p.w);
}

// In every case each axis's weights add to 16, e.g. 11 + 5 and 8 + 8. The centre maps to itself
// with all weight on the first sample for both signs of strength. Strength 32 pulls the corner in
// to (23, 17), strength 1 moves the far corner by only three pixels, and -64 pulls the corner to
// (89, 67).
INSTANTIATE_TEST_SUITE_P(Worked, PerspectiveMap,
                         ::testing::Values(MapCase{32, 0, 0, 23, 17, {11, 5, 8, 8}},
                                           MapCase{32, 639, 479, 615, 461, {0, 16, 4, 12}},
                                           MapCase{32, 320, 240, 320, 240, {16, 0, 16, 0}},
                                           MapCase{1, 639, 479, 636, 476, {0, 16, 0, 16}},
                                           MapCase{-64, 0, 0, 89, 67, {6, 10, 12, 4}},
                                           MapCase{-64, 320, 240, 320, 240, {16, 0, 16, 0}},
                                           MapCase{-1, 0, 0, 6, 4, {8, 8, 2, 14}}));

TEST(PerspectiveFilter, StrengthZeroCopiesLinesWithPadding) {
    PerspectiveFilter f;
    // Pitch 24 leaves 4 padding bytes after the 20 pixel bytes. At strength 0 the whole buffer,
    // alpha and padding included, must equal the source, unlike the remap path, which leaves alpha
    // alone.
    Frame src(image_type::RGB32, 5, 4, 24);
    src.noise(1);
    Frame dst(image_type::RGB32, 5, 4, 24, kFill);
    run(f, src, dst);
    EXPECT_EQ(dst.bytes, src.bytes);
}

TEST(PerspectiveFilter, ClampedEdgeRepeatsAndAlphaKept) {
    PerspectiveFilter f;
    f.setValue(L"Strength", 1);
    Frame src(image_type::RGB32, 640, 480);
    src.noise(4);
    Frame dst(image_type::RGB32, 640, 480, 0, kFill);
    run(f, src, dst);
    // At strength 1, (639, 479) maps to (636, 476) with x1 = 16 and y1 = 16, so it copies (637,
    // 477) exactly. The test expects the same source for its two neighbours on the edge.
    for (const auto& [x, y] :
         {std::pair{638u, 479u}, std::pair{639u, 478u}, std::pair{639u, 479u}}) {
        for (std::uint32_t c = 0; c < 3; ++c) {
            EXPECT_EQ(dst.at(x, y, c), src.at(637, 477, c)) << x << "," << y;
        }
    }
    // Centre copies the source centre; alpha is never written.
    for (std::uint32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(dst.at(320, 240, c), src.at(320, 240, c));
    }
    // Alpha is sampled on a grid of every 7th row and 5th column, and each sample must still be
    // kFill.
    for (std::uint32_t y = 0; y < 480; y += 7) {
        for (std::uint32_t x = 0; x < 640; x += 5) {
            ASSERT_EQ(dst.at(x, y, 3), kFill);
        }
    }
}

TEST(PerspectiveFilter, PincushionCentreCopiesSource) {
    PerspectiveFilter f;
    f.setValue(L"Strength", -64);
    Frame src(image_type::RGB32, 640, 480);
    src.noise(8);
    Frame dst(image_type::RGB32, 640, 480);
    run(f, src, dst);
    for (std::uint32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(dst.at(320, 240, c), src.at(320, 240, c));
    }
}

TEST(PerspectiveFilter, FisheyeWeightsStayInRange) {
    // Positive strengths with both offsets nonzero must still keep every weight in every entry
    // between 0 and 16.
    for (const int strength : {1, 17, 64, 128}) {
        PerspectiveFilter f;
        f.setValue(L"Strength", strength);
        f.setValue(L"Horizontal Offset", 0.3f);
        f.setValue(L"Vertical Offset", -0.2f);
        Frame src(image_type::RGB32, 64, 48);
        Frame dst(image_type::RGB32, 64, 48);
        run(f, src, dst);
        for (const auto& w : f.weightTable()) {
            for (const int v : {w.x0, w.x1, w.y0, w.y1}) {
                ASSERT_GE(v, 0) << strength;
                ASSERT_LE(v, 16) << strength;
            }
        }
    }
}

// A pixel whose source falls outside the frame gets zero weights (so black), even where the
// table held weights of an earlier correction.
TEST(PerspectiveFilter, PixelsWithoutSourceGetZeroWeights) {
    PerspectiveFilter f;
    Frame src(image_type::RGB32, 16, 12, 0, 200);
    Frame dst(image_type::RGB32, 16, 12);
    f.setValue(L"Strength", 32); // fisheye writes weights for every pixel here
    run(f, src, dst);
    // Switching to -1 rebuilds over the tables that strength 32 left, so any stale weight would
    // show up here.
    f.setValue(L"Strength", -1);
    run(f, src, dst);
    int unusable = 0;
    for (std::size_t i = 0; i < f.remapTable().size(); ++i) {
        const auto p = f.remapTable()[i];
        const auto w = f.weightTable()[i];
        const int x = static_cast<int>(i % 16);
        const int y = static_cast<int>(i / 16);
        // An x-weight sum of 0 marks a pixel with no source. Such a pixel must also have point (0,
        // 0), all four weights at 0, and black colour channels.
        if (w.x0 + w.x1 == 0) {
            ++unusable;
            EXPECT_EQ(p.x, 0);
            EXPECT_EQ(p.y, 0);
            EXPECT_EQ((std::array<int, 4>{w.x0, w.x1, w.y0, w.y1}),
                      (std::array<int, 4>{0, 0, 0, 0}));
            for (std::uint32_t c = 0; c < 3; ++c) {
                EXPECT_EQ(dst.at(x, y, c), 0);
            }
        } else {
            // Usable pixels split 16 per axis, so the blend neither brightens nor darkens.
            EXPECT_EQ(w.x0 + w.x1, 16);
            EXPECT_EQ(w.y0 + w.y1, 16);
        }
    }
    // Sources at or beyond W - 4 and H - 4 are unusable: the right and bottom edges.
    EXPECT_GT(unusable, 0);
    // Entry 15 is (15, 0), the right end of the first row, and entry 11 * 16 is (0, 11), the start
    // of the last row.
    EXPECT_EQ(f.weightTable()[15].x0 + f.weightTable()[15].x1, 0);
    EXPECT_EQ(f.weightTable()[11 * 16].x0 + f.weightTable()[11 * 16].x1, 0);
}

TEST(PerspectiveFilter, RebuildsOnSizeAndParameterChangesOnly) {
    PerspectiveFilter f;
    f.setValue(L"Strength", 32);
    Frame small(image_type::RGB32, 64, 48);
    Frame small_out(image_type::RGB32, 64, 48);
    run(f, small, small_out);
    // A copy, not a reference, because the following transforms rebuild the table.
    const auto small_table = f.remapTable();

    Frame big(image_type::RGB32, 80, 60);
    Frame big_out(image_type::RGB32, 80, 60);
    // There is no new initializeKernel call: a size change alone must trigger the rebuild inside
    // transform.
    f.transform(big.d, big_out.d);
    ASSERT_EQ(f.remapTable().size(), 80u * 60u);
    EXPECT_EQ(f.remapTable()[80 * 30 + 40].x, 40); // centre of the new size

    // Returning to 64 x 48 must rebuild exactly the first table, so the tables depend only on size
    // and parameters.
    f.transform(small.d, small_out.d);
    const auto& again = f.remapTable();
    ASSERT_EQ(again.size(), small_table.size());
    for (std::size_t i = 0; i < again.size(); ++i) {
        ASSERT_TRUE(again[i].x == small_table[i].x && again[i].y == small_table[i].y) << i;
    }

    // An offset change moves the centre at the next frame.
    f.setValue(L"Horizontal Offset", 0.5f);
    // More than a quarter of the entries must change, and at row 24 the pixel at x 40 now keeps
    // its own x.
    f.transform(small.d, small_out.d);
    std::size_t moved = 0;
    for (std::size_t i = 0; i < small_table.size(); ++i) {
        moved += f.remapTable()[i].x != small_table[i].x;
    }
    EXPECT_GT(moved, small_table.size() / 4);
    EXPECT_EQ(f.remapTable()[24 * 64 + 40].x, 40); // the new centre
}

TEST(PerspectiveFilter, OffsetChangeAtStrengthZeroBuildsNothing) {
    PerspectiveFilter f;
    Frame src(image_type::RGB32, 32, 24);
    Frame dst(image_type::RGB32, 32, 24);
    // Strength 0 copies lines without using the table, and an offset change must not build one.
    // Every entry present stays (0, 0), and an empty table also passes.
    run(f, src, dst);
    f.setValue(L"Horizontal Offset", 0.5f);
    f.transform(src.d, dst.d);
    for (const auto& p : f.remapTable()) {
        ASSERT_TRUE(p.x == 0 && p.y == 0);
    }
}

// The remap against the per-byte rule, with weights beyond 0..16 (negative source positions
// give such weights) and entries that point at the last pixels.
TEST(PerspectiveFilter, RemapMatchesByteRule) {
    // Width 13 with 8 padding bytes per line. The kernel is called directly with hand-made tables
    // rather than through the filter.
    constexpr int w = 13, h = 7, pitch = 4 * w + 8;
    Frame src(image_type::RGB32, w, h, pitch);
    src.noise(21);
    std::vector<filter::Perspective::Point> remap(w * h);
    std::vector<filter::Perspective::Factors> weights(w * h);
    std::uint32_t seed = 5;
    // A linear congruential generator gives repeatable draws; next(n) returns 0..n-1 taken from
    // bits 8 and up.
    auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    for (int i = 0; i < w * h; ++i) {
        // Points stay within 0..w-2 and 0..h-2, so the 2 x 2 neighbourhood at x + 1 and y + 1 lies
        // inside the frame.
        remap[i] = {next(w - 1), next(h - 1)};
        // x0 and y0 run 0..32, so their partners 16 - x0 and 16 - y0 run from 16 down to -16.
        const auto x0 = static_cast<std::int16_t>(next(33));
        const auto y0 = static_cast<std::int16_t>(next(33));
        weights[i] = {x0, static_cast<std::int16_t>(16 - x0), y0,
                      static_cast<std::int16_t>(16 - y0)};
    }
    Frame dst(image_type::RGB32, w, h, pitch, kFill);
    filter::Perspective::fisheye_c<filter::rgb32>(src.bytes.data(), dst.bytes.data(), w, h, pitch,
                                                  pitch, remap, weights);
    for (int i = 0; i < h; ++i) {
        for (int j = 0; j < w; ++j) {
            const auto p = remap[i * w + j];
            const auto f = weights[i * w + j];
            for (int n = 0; n < 3; ++n) {
                const int p00 = src.at(p.x, p.y, n), p10 = src.at(p.x + 1, p.y, n);
                const int p01 = src.at(p.x, p.y + 1, n), p11 = src.at(p.x + 1, p.y + 1, n);
                // Each row pair is blended by x weights, then by y weights; 16 * 16 = 256, so the
                // shift by 8 rescales. Only the low byte is kept, so out-of-range sums wrap: x0 =
                // 32, x1 = -16, y0 = 16, y1 = 0 with p00 200 and p10 0 gives 102400 >> 8 = 400,
                // stored as 144.
                const std::int32_t sum =
                    (f.x0 * p00 + f.x1 * p10) * f.y0 + (f.x0 * p01 + f.x1 * p11) * f.y1;
                ASSERT_EQ(dst.at(j, i, n), (sum >> 8) & 0xFF) << j << "," << i << " byte " << n;
            }
            // Alpha, and the 8 padding bytes after each line's 4 * w pixel bytes, must keep kFill.
            ASSERT_EQ(dst.at(j, i, 3), kFill);
        }
        for (int b = 4 * w; b < pitch; ++b) {
            ASSERT_EQ(dst.line(i)[b], kFill);
        }
    }
}

TEST(PerspectiveFilter, TinyFramesStayInside) {
    // Frames below 4 pixels: whatever comes out, nothing is read or written outside.
    for (const int strength : {64, -64}) {
        for (const auto& [w, h] : {std::pair{1u, 1u}, std::pair{2u, 2u}, std::pair{3u, 5u}}) {
            PerspectiveFilter f;
            f.setValue(L"Strength", strength);
            // No output is checked; only completion of the run counts.
            Frame src(image_type::RGB32, w, h, 0, 9);
            Frame dst(image_type::RGB32, w, h);
            run(f, src, dst);
        }
    }
}

} // namespace

namespace {

// Saved settings loaded into a new filter reach its tables before the next frame.
TEST(PerspectiveFilter, LoadedSettingsApplyToNextFrame) {
    PerspectiveFilter saved;
    saved.setValue(L"Strength", 32);
    saved.setValue(L"Enabled", true);
    // The serialized text must carry both offsets as well as Strength and Enabled.
    const std::string text = saved.serialize();
    EXPECT_NE(text.find("\"Horizontal Offset\""), std::string::npos);
    EXPECT_NE(text.find("\"Vertical Offset\""), std::string::npos);

    PerspectiveFilter loaded;
    // The loaded values must reach the next frame's table just as values set directly do: entry 0
    // of 640 x 480 at strength 32 is (23, 17), as in the worked cases.
    loaded.deserialize(text);
    EXPECT_TRUE(loaded.enabled());
    EXPECT_EQ(loaded.getIntValue(L"Strength"), 32);
    Frame src(image_type::RGB32, 640, 480);
    Frame dst(image_type::RGB32, 640, 480);
    run(loaded, src, dst);
    EXPECT_EQ(loaded.remapTable()[0].x, 23);
    EXPECT_EQ(loaded.remapTable()[0].y, 17);
}

} // namespace
