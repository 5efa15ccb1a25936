// The Sobel edge filter and its fast square root: kernels, borders, edges, 16-bit sums, grey
// colour frames and padded lines.

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "filter/fast_sqrt.h"
#include "filter/sobel_filter.h"
#include "frame.h"

namespace {

using filter_test::Frame;
using zor_imagesource::image_type;

using filter_test::kFill;

TEST(FastSqrt, ApproximatesFromBelow) {
    EXPECT_NEAR(filter::fast_sqrt(4.0f), 1.9966f, 1e-4f);
    EXPECT_NEAR(filter::fast_sqrt(9.0f), 2.9966f, 1e-4f);
    // Zero gives exactly zero, while 4 and 9 come out about 0.0034 under their roots.
    EXPECT_EQ(filter::fast_sqrt(0.0f), 0.0f);
    // Exact squares truncate to one below their root.
    for (int k = 1; k <= 554; ++k) {
        // So for every exact square up to 554 squared, truncating the estimate gives one less than
        // the root.
        EXPECT_EQ(static_cast<int>(filter::fast_sqrt(static_cast<float>(k * k))), k - 1) << k;
    }
    // 8-bit outputs saturate only from 65245 on.
    EXPECT_LT(static_cast<int>(filter::fast_sqrt(65244.0f)), 255);
    EXPECT_GE(static_cast<int>(filter::fast_sqrt(65245.0f)), 255);
}

TEST(SobelFilter, KernelsAndWeights) {
    filter::SobelFilter f;
    EXPECT_EQ(f.name, L"Sobel");
    EXPECT_EQ(f.getSupportedInputFormats(),
              (std::vector<image_type>{image_type::MONO8, image_type::MONO16, image_type::RGB32}));
    EXPECT_EQ(f.parameterList.size(), 1u);
    // Read row by row, sx is the right column minus the left with the middle row doubled, and sy
    // is the bottom row minus the top with the middle column doubled.
    EXPECT_EQ(filter::SobelFilter::sx, (std::array<std::int32_t, 9>{-1, 0, 1, -2, 0, 2, -1, 0, 1}));
    EXPECT_EQ(filter::SobelFilter::sy, (std::array<std::int32_t, 9>{-1, -2, -1, 0, 0, 0, 1, 2, 1}));
}

TEST(SobelFilter, ThreeByThreeWritesOnlyTheCentre) {
    filter::SobelFilter f;
    ASSERT_TRUE(f.initializeKernel(image_type::MONO8));
    Frame src(image_type::MONO8, 3, 3);
    // Right column 10, left 0: Gx = 10 + 20 + 10 = 40; bottom row adds Gy.
    src.bytes = {0, 5, 10, 0, 7, 10, 0, 5, 10};
    // Reassigning the vector can move its storage, so the frame's data pointer is set again.
    src.d.data = src.bytes.data();
    Frame dst(image_type::MONO8, 3, 3, 0, kFill);
    f.transform(src.d, dst.d);
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 0; x < 3; ++x) {
            // A 3 x 3 frame has only one pixel with a full neighbourhood; the border pixels are
            // never written and keep kFill.
            EXPECT_EQ(dst.at(x, y), (x == 1 && y == 1) ? 39 : kFill) << x << "," << y;
        }
    }
}

TEST(SobelFilter, UniformFrameAndBorders) {
    filter::SobelFilter f;
    ASSERT_TRUE(f.initializeKernel(image_type::MONO8));
    Frame src(image_type::MONO8, 6, 5, 0, 123);
    Frame dst(image_type::MONO8, 6, 5, 0, kFill);
    f.transform(src.d, dst.d);
    for (std::uint32_t y = 0; y < 5; ++y) {
        for (std::uint32_t x = 0; x < 6; ++x) {
            const bool border = x == 0 || y == 0 || x == 5 || y == 4;
            // Equal neighbours cancel in both kernels, so inner pixels become 0, and the one-pixel
            // border stays kFill.
            EXPECT_EQ(dst.at(x, y), border ? kFill : 0);
        }
    }
}

TEST(SobelFilter, StepEdgeSaturatesBothSides) {
    filter::SobelFilter f;
    Frame m8(image_type::MONO8, 6, 3);
    Frame m16(image_type::MONO16, 6, 3);
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 3; x < 6; ++x) {
            m8.at(x, y) = 255;
            m16.set_word(x, y, 0, 65535);
        }
    }
    Frame d8(image_type::MONO8, 6, 3);
    Frame d16(image_type::MONO16, 6, 3);
    ASSERT_TRUE(f.initializeKernel(image_type::MONO8));
    f.transform(m8.d, d8.d);
    ASSERT_TRUE(f.initializeKernel(image_type::MONO16));
    f.transform(m16.d, d16.d);
    // Columns 2 and 3 straddle the step. At x 2, Gx = 4 * 255 = 1020, far past the top, so both
    // depths saturate, while columns 1 and 4 see no change and give 0.
    const std::uint32_t expected[] = {0, 0, 255, 255, 0, 0};
    for (std::uint32_t x = 1; x < 5; ++x) {
        EXPECT_EQ(d8.at(x, 1), expected[x]) << x;
        EXPECT_EQ(d16.word(x, 1), expected[x] ? 65535 : 0) << x;
    }
}

TEST(SobelFilter, Mono16UsesWideSums) {
    // Gx = 40000 * 4 = 160000; S = 2.56e10 does not fit 32 bits.
    filter::SobelFilter f;
    Frame src(image_type::MONO16, 3, 3);
    for (std::uint32_t y = 0; y < 3; ++y) {
        src.set_word(2, y, 0, 40000);
    }
    Frame dst(image_type::MONO16, 3, 3);
    ASSERT_TRUE(f.initializeKernel(image_type::MONO16));
    f.transform(src.d, dst.d);
    // The result clamps at 65535 rather than wrapping.
    EXPECT_EQ(dst.word(1, 1), 65535);

    Frame small(image_type::MONO16, 3, 3);
    for (std::uint32_t y = 0; y < 3; ++y) {
        small.set_word(2, y, 0, 1000); // Gx 4000, S 16e6 -> 3993.x (estimate from below)
    }
    // The kernel chosen for MONO16 stays in force, so the filter is reused without calling
    // initializeKernel again.
    f.transform(small.d, dst.d);
    EXPECT_EQ(dst.word(1, 1), 3993);
}

TEST(SobelFilter, GreyRgb32MatchesMono8AndSetsAlpha) {
    filter::SobelFilter f;
    Frame mono(image_type::MONO8, 9, 7);
    mono.noise(11);
    Frame rgb(image_type::RGB32, 9, 7);
    for (std::uint32_t y = 0; y < 7; ++y) {
        for (std::uint32_t x = 0; x < 9; ++x) {
            for (std::uint32_t c = 0; c < 3; ++c) {
                rgb.at(x, y, c) = mono.at(x, y);
            }
            // Input alpha 17 is ignored: inner output alpha must be 255, and border alpha keeps
            // kFill.
            rgb.at(x, y, 3) = 17;
        }
    }
    Frame dm(image_type::MONO8, 9, 7, 0, kFill);
    Frame dr(image_type::RGB32, 9, 7, 0, kFill);
    ASSERT_TRUE(f.initializeKernel(image_type::MONO8));
    f.transform(mono.d, dm.d);
    ASSERT_TRUE(f.initializeKernel(image_type::RGB32));
    f.transform(rgb.d, dr.d);
    for (std::uint32_t y = 0; y < 7; ++y) {
        for (std::uint32_t x = 0; x < 9; ++x) {
            const bool border = x == 0 || y == 0 || x == 8 || y == 6;
            for (std::uint32_t c = 0; c < 3; ++c) {
                EXPECT_EQ(dr.at(x, y, c), dm.at(x, y));
            }
            EXPECT_EQ(dr.at(x, y, 3), border ? kFill : 255);
        }
    }
}

TEST(SobelFilter, PaddedLinesAndTinyFrames) {
    filter::SobelFilter f;
    ASSERT_TRUE(f.initializeKernel(image_type::MONO8));
    Frame packed(image_type::MONO8, 5, 4);
    packed.noise(2);
    // The same samples, read from lines of 11 bytes and written to lines of 9, must give the
    // packed frame's inner results, so each line must be reached through its own pitch.
    Frame padded(image_type::MONO8, 5, 4, 11, 0);
    for (std::uint32_t y = 0; y < 4; ++y) {
        std::copy_n(packed.line(y), 5, padded.line(y));
    }
    Frame a(image_type::MONO8, 5, 4);
    Frame b(image_type::MONO8, 5, 4, 9, kFill);
    f.transform(packed.d, a.d);
    f.transform(padded.d, b.d);
    for (std::uint32_t y = 1; y < 3; ++y) {
        for (std::uint32_t x = 1; x < 4; ++x) {
            EXPECT_EQ(a.at(x, y), b.at(x, y));
        }
    }

    // Frames only 2 wide or 2 high have no inner pixel, so nothing may be written.
    for (const auto& [w, h] : {std::pair{2u, 5u}, std::pair{5u, 2u}}) {
        Frame src(image_type::MONO8, w, h, 0, 50);
        Frame dst(image_type::MONO8, w, h, 0, kFill);
        f.transform(src.d, dst.d);
        EXPECT_TRUE(
            std::all_of(dst.bytes.begin(), dst.bytes.end(), [](auto v) { return v == kFill; }));
    }
}

} // namespace
