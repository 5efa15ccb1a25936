// The vignetting filter: its parameters and kernels, the gain table, colour and padded frames,
// rebuilds and loaded settings.

#include <cmath>

#include <gtest/gtest.h>

#include "filter/vignetting_filter.h"
#include "frame.h"

namespace {

using filter::Vignetting::VignettingFilter;
using filter_test::Frame;
using zor_imagesource::image_type;

using filter_test::kFill;

// Checks the parameter table and the kernel list. Entries 1 to 4 are floats, each compared by
// name, minimum, maximum and default. The list of supported formats is compared with its order.
TEST(VignettingFilter, ParametersAndKernels) {
    VignettingFilter f;
    using T = image_type;
    EXPECT_EQ(f.name, L"Vignetting");
    const std::vector<std::tuple<std::wstring, float, float, float>> expected = {
        {L"Lower Bound", 0.0f, 1.0f, 0.5f},
        {L"Higher Bound", 0.0f, 1.0f, 1.0f},
        {L"Power", 0.1f, 1.95f, 1.0f},
        {L"Inner Offset", -0.0f, 0.9f, 0.0f},
    };
    // There are five entries, but the expected table covers only four. The loop reads entries 1 to
    // 4, so entry 0 is not checked here.
    ASSERT_EQ(f.parameterList.size(), 5u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto* p = dynamic_cast<helper::floatParameter*>(f.parameterList[i + 1].get());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::tuple(p->name, p->min, p->max, p->value.load()), expected[i]);
    }
    // The tuple comparison treats -0.0f and 0.0f as equal. So the negative sign of the Inner
    // Offset minimum is checked on its own, both on the value and in the serialized text.
    EXPECT_TRUE(std::signbit(dynamic_cast<helper::floatParameter*>(f.parameterList[4].get())->min));
    EXPECT_NE(f.serialize().find("\"min\": -0.0,"), std::string::npos);
    EXPECT_EQ(f.getSupportedInputFormats(),
              (std::vector<T>{T::RGGB8, T::BGGR8, T::GRBG8, T::GBRG8, T::MONO8, T::RGGB16,
                              T::BGGR16, T::GRBG16, T::GBRG16, T::MONO16, T::RGB32, T::RGB24}));
}

// The gain table is row-major and indexed by pixel width, not by line length. PaddedLines passes
// width 5 for lines that hold at least 8 bytes.
std::int32_t gain_at(const VignettingFilter& f, int width, int x, int y) {
    return f.gains()[static_cast<std::size_t>(y) * width + x];
}

struct GainCase {
    int x, y;
    std::int32_t gain;
};

// Gains are fixed point with 255 as unity. The centre keeps 255. The corner, at the default Lower
// Bound of 0.5, gets 255 / 0.5 = 510. The points halfway to each corner get 341.
TEST(VignettingFilter, DefaultGainsOf640x480) {
    VignettingFilter f;
    Frame src(image_type::MONO8, 640, 480);
    Frame dst(image_type::MONO8, 640, 480);
    ASSERT_TRUE(f.initializeKernel(image_type::MONO8));
    // The gains are read only after a transform, which is the first step that fills the table for
    // this frame size.
    f.transform(src.d, dst.d);
    for (const auto& c : {GainCase{320, 240, 255}, GainCase{0, 0, 510}, GainCase{160, 120, 341},
                          GainCase{480, 360, 341}}) {
        EXPECT_EQ(gain_at(f, 640, c.x, c.y), c.gain) << c.x << "," << c.y;
    }
}

// Samples are multiplied by the gain and shifted right by 8, truncating. 100 x 341 >> 8 = 133 and
// 100 x 255 >> 8 = 99. For 200 x 341 >> 8 = 266 the result is clamped to 255.
TEST(VignettingFilter, ScalesSamples) {
    VignettingFilter f;
    Frame src(image_type::MONO8, 640, 480);
    src.at(160, 120) = 100;
    src.at(320, 240) = 100;
    Frame dst(image_type::MONO8, 640, 480);
    ASSERT_TRUE(f.initializeKernel(image_type::MONO8));
    f.transform(src.d, dst.d);
    EXPECT_EQ(dst.at(160, 120), 133);
    EXPECT_EQ(dst.at(320, 240), 99);
    src.at(160, 120) = 200;
    f.transform(src.d, dst.d);
    EXPECT_EQ(dst.at(160, 120), 255);

    // 16 bits: 1000 x 341 >> 8 and the clamp at 65535.
    Frame s16(image_type::MONO16, 640, 480);
    s16.set_word(160, 120, 0, 1000);
    s16.set_word(0, 0, 0, 65535);
    Frame d16(image_type::MONO16, 640, 480);
    // The 16-bit kernel reuses the same gains on a frame of the same size. 65535 x 510 >> 8 does
    // not fit in 16 bits and is clamped to 65535.
    ASSERT_TRUE(f.initializeKernel(image_type::MONO16));
    f.transform(s16.d, d16.d);
    EXPECT_EQ(d16.word(160, 120), 1332);
    EXPECT_EQ(d16.word(0, 0), 65535);
}

TEST(VignettingFilter, InnerOffsetKeepsCentreNeutral) {
    VignettingFilter f;
    f.setValue(L"Inner Offset", 0.5f);
    Frame src(image_type::MONO8, 64, 48);
    Frame dst(image_type::MONO8, 64, 48);
    ASSERT_TRUE(f.initializeKernel(image_type::MONO8));
    f.transform(src.d, dst.d);
    // r is half the diagonal, 40 for 64 x 48. With an Inner Offset of 0.5, every pixel closer to
    // the centre than 0.49 x 40 = 19.6 must keep unity gain.
    const float r = std::sqrt(32.0f * 32.0f + 24.0f * 24.0f);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const float d = std::hypot(x - 32.0f, y - 24.0f);
            if (d < 0.49f * r) {
                ASSERT_EQ(gain_at(f, 64, x, y), 255) << x << "," << y;
            }
        }
    }
    EXPECT_GT(gain_at(f, 64, 0, 0), 255);
}

// Per these checks, the power p gives an exponent of p + 0.01: 1.0 gives 1.01 and 0.1 gives 0.11.
// EXPECT_EQ on floats demands bit-equal results with std::pow. Both ends of the 0 to 255 base
// range are included.
TEST(VignettingFilter, PowerSelectsTableColumn) {
    for (int k : {0, 1, 100, 254, 255}) {
        const float base = static_cast<float>(k) / 255.0f;
        EXPECT_EQ(filter::Vignetting::fastPow(base, 1.0f),
                  std::pow(static_cast<float>(k) / 255.0f, 101.0f / 100.0f));
        EXPECT_EQ(filter::Vignetting::fastPow(base, 0.1f),
                  std::pow(static_cast<float>(k) / 255.0f, 11.0f / 100.0f));
    }
}

TEST(VignettingFilter, ZeroBoundsStoreLargestGain) {
    VignettingFilter f;
    Frame src(image_type::MONO8, 64, 48);
    Frame dst(image_type::MONO8, 64, 48);
    // setValue is called after initializeKernel, and the next transform still uses the new bound.
    ASSERT_TRUE(f.initializeKernel(image_type::MONO8));
    f.setValue(L"Lower Bound", 0.0f);
    f.transform(src.d, dst.d);
    // A Lower Bound of 0 would divide by zero at the corner. The table stores 32767 there instead,
    // while the centre stays at 255.
    EXPECT_EQ(gain_at(f, 64, 0, 0), 32767);
    EXPECT_EQ(gain_at(f, 64, 32, 24), 255);

    f.setValue(L"Lower Bound", 0.5f);
    f.setValue(L"Higher Bound", 0.0f);
    f.transform(src.d, dst.d);
    // With Higher Bound at 0, the centre also stores 32767.
    EXPECT_EQ(gain_at(f, 64, 32, 24), 32767); // 0 / 0
    // With Lower Bound back at 0.5 and Higher Bound at 0, the corner gain is 0.
    EXPECT_EQ(gain_at(f, 64, 0, 0), 0);
}

// Channels 0 to 2 of each RGB32 pixel are scaled by that pixel's gain and clamped at 255. Byte 3
// of the destination must keep its prefilled value.
TEST(VignettingFilter, ColourKernelsKeepFourthByte) {
    VignettingFilter f;
    Frame src(image_type::RGB32, 8, 6, 0, 100);
    Frame dst(image_type::RGB32, 8, 6, 0, kFill);
    ASSERT_TRUE(f.initializeKernel(image_type::RGB32));
    f.transform(src.d, dst.d);
    for (std::uint32_t y = 0; y < 6; ++y) {
        for (std::uint32_t x = 0; x < 8; ++x) {
            const auto g = static_cast<std::uint32_t>(gain_at(f, 8, x, y));
            for (std::uint32_t c = 0; c < 3; ++c) {
                EXPECT_EQ(dst.at(x, y, c), std::min(100u * g >> 8, 255u));
            }
            EXPECT_EQ(dst.at(x, y, 3), kFill);
        }
    }

    Frame s24(image_type::RGB24, 8, 6, 0, 100);
    Frame d24(image_type::RGB24, 8, 6);
    ASSERT_TRUE(f.initializeKernel(image_type::RGB24));
    f.transform(s24.d, d24.d);
    // The 24-bit kernel, on a frame of the same size and fill, must match the 32-bit result for
    // the last pixel's third channel.
    EXPECT_EQ(d24.at(7, 5, 2), dst.at(7, 5, 2));
}

// Each line holds 5 pixels in at least 8 bytes. Only the pixels are written, so bytes 5 to 7 of
// each destination line keep the fill value.
TEST(VignettingFilter, PaddedLines) {
    VignettingFilter f;
    Frame src(image_type::MONO8, 5, 4, 8, 100);
    Frame dst(image_type::MONO8, 5, 4, 8, kFill);
    ASSERT_TRUE(f.initializeKernel(image_type::MONO8));
    f.transform(src.d, dst.d);
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 8; ++x) {
            if (x < 5) {
                EXPECT_EQ(
                    dst.line(y)[x],
                    std::min(100u * static_cast<std::uint32_t>(gain_at(f, 5, x, y)) >> 8, 255u));
            } else {
                EXPECT_EQ(dst.line(y)[x], kFill);
            }
        }
    }
}

// Counts table rebuilds. Repeated transforms on one frame size build the table once. A setValue of
// Enabled or Power forces one more rebuild, even when the value is unchanged. A new frame width
// also forces one more.
TEST(VignettingFilter, RebuildsOnlyOnChange) {
    VignettingFilter f;
    Frame src(image_type::MONO8, 16, 12);
    Frame dst(image_type::MONO8, 16, 12);
    ASSERT_TRUE(f.initializeKernel(image_type::MONO8));
    f.transform(src.d, dst.d);
    f.transform(src.d, dst.d);
    EXPECT_EQ(f.rebuildCount(), 1u);
    f.setValue(L"Enabled", true);
    f.transform(src.d, dst.d);
    EXPECT_EQ(f.rebuildCount(), 2u);
    f.setValue(L"Power", 1.0f); // same value still rebuilds
    f.transform(src.d, dst.d);
    EXPECT_EQ(f.rebuildCount(), 3u);
    Frame other(image_type::MONO8, 20, 12);
    Frame other_out(image_type::MONO8, 20, 12);
    f.transform(other.d, other_out.d);
    EXPECT_EQ(f.rebuildCount(), 4u);
    // The table matches the new size: 20 x 12 = 240 entries.
    EXPECT_EQ(f.gains().size(), 240u);
}

// RGB64 has no kernel, so initializeKernel returns false. transform still builds the 4 x 4 table
// (16 entries) before it throws.
TEST(VignettingFilter, WithoutKernelStillBuildsMapThenThrows) {
    VignettingFilter f;
    Frame src(image_type::RGB64, 4, 4);
    EXPECT_FALSE(f.initializeKernel(image_type::RGB64));
    try {
        f.transform(src.d, src.d);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "No Kernel available in Filter: Vignetting");
    }
    EXPECT_EQ(f.gains().size(), 16u);
}

} // namespace

namespace {

// Settings copied through serialize and deserialize must take effect on the next transform, like
// setValue. The corner gain moves from 255 / 0.5 = 510 to 255 / 0.25 = 1020.
TEST(VignettingFilter, LoadedSettingsRebuildMap) {
    VignettingFilter saved;
    saved.setValue(L"Lower Bound", 0.25f);
    VignettingFilter loaded;
    Frame src(image_type::MONO8, 64, 48);
    Frame dst(image_type::MONO8, 64, 48);
    ASSERT_TRUE(loaded.initializeKernel(image_type::MONO8));
    loaded.transform(src.d, dst.d);
    EXPECT_EQ(loaded.gains()[0], 510);
    loaded.deserialize(saved.serialize());
    EXPECT_EQ(loaded.getFloatValue(L"Lower Bound"), 0.25f);
    loaded.transform(src.d, dst.d);
    EXPECT_EQ(loaded.gains()[0], 1020); // 255 x 1 / 0.25
}

} // namespace
