// The invert and brightness/contrast filters: their types and kernels, sample values in 8 and
// 16 bits, alpha and padding.

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "filter/brightness_contrast_filter.h"
#include "filter/invert_filter.h"
#include "frame.h"

namespace {

using filter_test::Frame;
using zor_imagesource::image_type;

using filter_test::kFill;

// ---- Invert ----

TEST(InvertFilter, RegistersAllTypesInOrder) {
    filter::InvertFilter f;
    using T = image_type;
    EXPECT_EQ(f.name, L"Invert");
    // The list is compared as an ordered vector, so offering the same thirteen formats in a
    // different order fails this test.
    EXPECT_EQ(f.getSupportedInputFormats(),
              (std::vector<T>{T::RGB32, T::RGB64, T::RGB24, T::MONO8, T::GRBG8, T::RGGB8, T::GBRG8,
                              T::BGGR8, T::MONO16, T::GRBG16, T::RGGB16, T::GBRG16, T::BGGR16}));
    // A single entry: invert has no value to tune, unlike BrightnessContrast with its three.
    EXPECT_EQ(f.parameterList.size(), 1u);
}

TEST(InvertFilter, ComplementsSamplesAndKeepsAlpha) {
    filter::InvertFilter f;
    // Steps through the enum by number, 1 to 13, so it covers whichever formats those values name;
    // seeding the noise with t gives each type different input.
    for (int t = 1; t <= 13; ++t) {
        const auto type = static_cast<image_type>(t);
        const std::uint32_t bpp = filter::bytes_per_pixel(type);
        Frame src(type, 5, 3);
        src.noise(static_cast<std::uint32_t>(t));
        // The destination starts as kFill so that any byte the kernel never writes stays
        // recognisable.
        Frame dst(type, 5, 3, 0, kFill);
        ASSERT_TRUE(f.initializeKernel(type));
        f.transform(src.d, dst.d);
        for (std::size_t i = 0; i < src.bytes.size(); ++i) {
            const std::size_t in_pixel = i % bpp;
            // Alpha is byte 3 of each 4-byte RGB32 pixel, and bytes 6 and 7 (the fourth 16-bit
            // word) of each RGB64 pixel; these must keep kFill, so alpha is left unwritten rather
            // than copied.
            const bool alpha = (type == image_type::RGB32 && in_pixel == 3) ||
                               (type == image_type::RGB64 && in_pixel >= 6);
            // Every other byte must be 255 minus the source byte. For 16-bit samples this equals
            // 65535 minus the word, e.g. 0x1234 becomes 0xEDCB, so one byte rule serves both
            // depths.
            EXPECT_EQ(dst.bytes[i], alpha ? kFill : static_cast<std::uint8_t>(255 - src.bytes[i]))
                << t << " " << i;
        }
        // Twice gives the original back (in place, so alpha stays as it was).
        Frame twice(src);
        // Source and destination are the same buffer here, so the kernel must work in place.
        f.transform(twice.d, twice.d);
        f.transform(twice.d, twice.d);
        EXPECT_EQ(twice.bytes, src.bytes) << t;
    }
}

TEST(InvertFilter, SampleValues) {
    filter::InvertFilter f;
    Frame m16(image_type::MONO16, 2, 1);
    // The two ends of the 16-bit range must swap. Below, the 8-bit sample 200 becomes 55, that is
    // 255 minus 200.
    m16.set_word(0, 0, 0, 0);
    m16.set_word(1, 0, 0, 65535);
    ASSERT_TRUE(f.initializeKernel(image_type::MONO16));
    f.transform(m16.d, m16.d);
    EXPECT_EQ(m16.word(0, 0), 65535);
    EXPECT_EQ(m16.word(1, 0), 0);

    Frame m8(image_type::MONO8, 1, 1, 0, 200);
    ASSERT_TRUE(f.initializeKernel(image_type::MONO8));
    f.transform(m8.d, m8.d);
    EXPECT_EQ(m8.bytes[0], 55);
}

TEST(InvertFilter, PaddingAndEmptyFramesUntouched) {
    filter::InvertFilter f;
    ASSERT_TRUE(f.initializeKernel(image_type::MONO8));
    // Width 3 in lines of 8 bytes filled with 1: the first three bytes of each line must become
    // 254, and the five padding bytes must keep kFill.
    Frame src(image_type::MONO8, 3, 2, 8, 1);
    Frame dst(image_type::MONO8, 3, 2, 8, kFill);
    f.transform(src.d, dst.d);
    for (std::uint32_t y = 0; y < 2; ++y) {
        for (std::uint32_t x = 0; x < 8; ++x) {
            EXPECT_EQ(dst.line(y)[x], x < 3 ? 254 : kFill);
        }
    }

    // Zero width, and then zero height, must each leave the destination as filled, with nothing
    // read or written.
    Frame empty(image_type::MONO8, 0, 2, 8, 1);
    Frame out(image_type::MONO8, 3, 2, 8, kFill);
    f.transform(empty.d, out.d);
    // Only the descriptor changes and the buffer stays as allocated, so with height 0 the kernel
    // must not read a line.
    empty.d.width = 3;
    empty.d.height = 0;
    f.transform(empty.d, out.d);
    EXPECT_TRUE(std::all_of(out.bytes.begin(), out.bytes.end(), [](auto b) { return b == kFill; }));
}

// ---- Brightness and contrast ----

TEST(BrightnessContrast, ParametersAndKernelOrder) {
    filter::BrightnessContastFilter f;
    using T = image_type;
    EXPECT_EQ(f.name, L"BrightnessContrast");
    ASSERT_EQ(f.parameterList.size(), 3u);
    EXPECT_EQ(f.parameterList[1]->name, L"Brightness");
    EXPECT_EQ(f.parameterList[2]->name, L"Contrast");
    // RGB24 is absent here, and the order differs from Invert's: 8-bit Bayer and mono, then 16-bit
    // Bayer and mono, then RGB32 and RGB64.
    EXPECT_EQ(f.getSupportedInputFormats(),
              (std::vector<T>{T::RGGB8, T::BGGR8, T::GRBG8, T::GBRG8, T::MONO8, T::RGGB16,
                              T::BGGR16, T::GRBG16, T::GBRG16, T::MONO16, T::RGB32, T::RGB64}));
    // Compared as exact text, so any change to key names or their spelling, indentation, ranges or
    // defaults breaks it. Brightness runs -50 to 50, Contrast runs 0 to 100, both start at 0, and
    // the filter starts disabled.
    EXPECT_EQ(f.serialize(), "{\n"
                             "    \"paramaters\": {\n"
                             "        \"Brightness\": {\n"
                             "            \"max\": 50,\n"
                             "            \"min\": -50,\n"
                             "            \"type\": \"INT\",\n"
                             "            \"value\": 0\n"
                             "        },\n"
                             "        \"Contrast\": {\n"
                             "            \"max\": 100,\n"
                             "            \"min\": 0,\n"
                             "            \"type\": \"INT\",\n"
                             "            \"value\": 0\n"
                             "        },\n"
                             "        \"Enabled\": {\n"
                             "            \"type\": \"BOOL\",\n"
                             "            \"value\": false\n"
                             "        }\n"
                             "    }\n"
                             "}");
    f.setValue(L"Brightness", 80);
    // 80 lies above the maximum, so setValue stores 50 instead of rejecting the value.
    EXPECT_EQ(f.getIntValue(L"Brightness"), 50);
}

// One mapping to check: the two parameter values, an input sample, and the sample expected out.
struct BcCase {
    int brightness;
    int contrast;
    int in;
    int out;
};

// Runs a fresh filter on a single one-channel pixel and returns the output sample. EXPECT_TRUE is
// used because gtest's ASSERT macros need a void function.
std::uint32_t run_mono(image_type type, int brightness, int contrast, std::uint32_t value) {
    filter::BrightnessContastFilter f;
    f.setValue(L"Brightness", brightness);
    f.setValue(L"Contrast", contrast);
    EXPECT_TRUE(f.initializeKernel(type));
    Frame src(type, 1, 1);
    Frame dst(type, 1, 1);
    // Two bytes per pixel selects the word accessors, so the same helper serves MONO16 and the
    // 16-bit Bayer types.
    if (filter::bytes_per_pixel(type) == 2) {
        src.set_word(0, 0, 0, static_cast<std::uint16_t>(value));
    } else {
        src.bytes[0] = static_cast<std::uint8_t>(value);
    }
    f.transform(src.d, dst.d);
    return filter::bytes_per_pixel(type) == 2 ? dst.word(0, 0) : dst.bytes[0];
}

class BrightnessContrast8 : public ::testing::TestWithParam<BcCase> {};

TEST_P(BrightnessContrast8, MapsSample) {
    const auto& p = GetParam();
    // Each Bayer layout must map a sample exactly as MONO8 does.
    for (const auto type : {image_type::MONO8, image_type::RGGB8, image_type::GBRG8}) {
        EXPECT_EQ(run_mono(type, p.brightness, p.contrast, p.in),
                  static_cast<std::uint32_t>(p.out));
    }

    // The same value in each colour channel of RGB32; alpha becomes 255.
    filter::BrightnessContastFilter f;
    f.setValue(L"Brightness", p.brightness);
    f.setValue(L"Contrast", p.contrast);
    ASSERT_TRUE(f.initializeKernel(image_type::RGB32));
    Frame src(image_type::RGB32, 1, 1, 0, static_cast<std::uint8_t>(p.in));
    // Input alpha is set to 3 so that the check proves output alpha is forced to 255 and not
    // copied.
    src.bytes[3] = 3;
    Frame dst(image_type::RGB32, 1, 1);
    f.transform(src.d, dst.d);
    const auto o = static_cast<std::uint8_t>(p.out);
    EXPECT_EQ(dst.bytes, (std::vector<std::uint8_t>{o, o, o, 255}));
}

// The cases with one knob at zero fix the shape. Brightness 10 lifts 100 to 125, and ±50 drive 128
// to 255 or 0. Contrast 100 keeps 128 in place and doubles the distance from it (100 to 72, 64 to
// 0), and results are held to 0..255, so 200 and 192 both give 255.
INSTANTIATE_TEST_SUITE_P(Values, BrightnessContrast8,
                         ::testing::Values(BcCase{10, 0, 100, 125}, BcCase{0, 100, 100, 72},
                                           BcCase{0, 100, 128, 128}, BcCase{0, 100, 64, 0},
                                           BcCase{0, 100, 200, 255}, BcCase{-50, 0, 128, 0},
                                           BcCase{25, 50, 100, 150}, BcCase{0, 100, 192, 255},
                                           BcCase{50, 0, 128, 255}, BcCase{0, 0, 77, 77}));

class BrightnessContrast16 : public ::testing::TestWithParam<BcCase> {};

TEST_P(BrightnessContrast16, MapsSample) {
    const auto& p = GetParam();
    for (const auto type : {image_type::MONO16, image_type::BGGR16}) {
        EXPECT_EQ(run_mono(type, p.brightness, p.contrast, p.in),
                  static_cast<std::uint32_t>(p.out));
    }

    filter::BrightnessContastFilter f;
    f.setValue(L"Brightness", p.brightness);
    f.setValue(L"Contrast", p.contrast);
    ASSERT_TRUE(f.initializeKernel(image_type::RGB64));
    Frame src(image_type::RGB64, 1, 1);
    for (std::uint32_t c = 0; c < 4; ++c) {
        // All four words, alpha included, get the input value, so the alpha check below shows that
        // alpha becomes 65535 whatever came in.
        src.set_word(0, 0, c, static_cast<std::uint16_t>(p.in));
    }
    Frame dst(image_type::RGB64, 1, 1);
    f.transform(src.d, dst.d);
    for (std::uint32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(dst.word(0, 0, c), p.out);
    }
    EXPECT_EQ(dst.word(0, 0, 3), 65535);
}

// The ends of the 16-bit range clamp: brightness 50 keeps 65535, and brightness -50 with full
// contrast takes 1000 to 0. Zero settings leave values unchanged.
INSTANTIATE_TEST_SUITE_P(Values, BrightnessContrast16,
                         ::testing::Values(BcCase{10, 20, 40000, 48000},
                                           BcCase{50, 0, 65535, 65535}, BcCase{-50, 100, 1000, 0},
                                           BcCase{0, 0, 12345, 12345}, BcCase{0, 0, 65535, 65535}));

// With both values at their default of 0, MONO8 samples must pass unchanged, while RGB32 still
// gets alpha 255.
TEST(BrightnessContrast, NeutralKeepsMonoButSetsAlpha) {
    filter::BrightnessContastFilter f;
    Frame src(image_type::MONO8, 7, 3);
    src.noise(5);
    Frame dst(image_type::MONO8, 7, 3);
    ASSERT_TRUE(f.initializeKernel(image_type::MONO8));
    f.transform(src.d, dst.d);
    EXPECT_EQ(dst.bytes, src.bytes);

    Frame rgb(image_type::RGB32, 4, 2);
    rgb.noise(9);
    Frame out(image_type::RGB32, 4, 2);
    ASSERT_TRUE(f.initializeKernel(image_type::RGB32));
    f.transform(rgb.d, out.d);
    for (std::size_t i = 0; i < rgb.bytes.size(); ++i) {
        EXPECT_EQ(out.bytes[i], i % 4 == 3 ? 255 : rgb.bytes[i]);
    }
}

TEST(BrightnessContrast, NoKernelForRgb24) {
    filter::BrightnessContastFilter f;
    // RGB24 has no kernel, so initializeKernel returns false and transform must throw a
    // runtime_error whose text names the filter. FAIL is reached only if nothing is thrown.
    EXPECT_FALSE(f.initializeKernel(image_type::RGB24));
    Frame frame(image_type::RGB24, 1, 1);
    try {
        f.transform(frame.d, frame.d);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "No Kernel available in Filter: BrightnessContrast");
    }
}

TEST(BrightnessContrast, PaddingUntouched) {
    filter::BrightnessContastFilter f;
    f.setValue(L"Brightness", 10);
    ASSERT_TRUE(f.initializeKernel(image_type::MONO16));
    // Width 2 of MONO16 fills 4 bytes of each 6-byte line, so bytes 4 and 5 are padding and must
    // keep kFill. Brightness 10 on the zero-filled source gives 6553, a tenth of 65535 with the
    // fraction dropped.
    Frame src(image_type::MONO16, 2, 2, 6);
    Frame dst(image_type::MONO16, 2, 2, 6, kFill);
    f.transform(src.d, dst.d);
    for (std::uint32_t y = 0; y < 2; ++y) {
        EXPECT_EQ(dst.word(0, y), 6553);
        EXPECT_EQ(dst.line(y)[4], kFill);
        EXPECT_EQ(dst.line(y)[5], kFill);
    }
}

} // namespace
