// The live filters' converter: one pixel of every offered pair, the pairs it registers, pitches
// and bottom-up frames, and Bayer decoding and encoding.

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "filter/converter.h"
#include "frame.h"

namespace {

using filter_test::Frame;
using zor_imagesource::image_type;
using Bytes = std::vector<std::uint8_t>;

using filter_test::kFill;

// Converts a 1x1 frame holding `in` and returns the destination pixel's bytes.
Bytes convert_pixel(image_type from, image_type to, const Bytes& in) {
    // EXPECT is used rather than ASSERT because gtest's fatal assertions cannot be used in a
    // function that returns a value.
    filter::Converter c;
    EXPECT_TRUE(c.initializeKernel(from, to));
    Frame src(from, 1, 1);
    // The source is zero-filled and then overwritten from the start; in must not hold more bytes
    // than one pixel of from.
    std::copy(in.begin(), in.end(), src.bytes.begin());
    // Prefilled with kFill so that bytes the kernel leaves alone come back as kFill, as the 1x1
    // Bayer cases expect.
    Frame dst(to, 1, 1, 0, kFill);
    c.transform(src.d, dst.d);
    return dst.bytes;
}

// what is printed on failure. in and out are raw bytes in memory order, so multi-byte values
// appear low byte first.
struct PixelCase {
    const char* what;
    image_type from;
    image_type to;
    Bytes in;
    Bytes out;
};

class ConverterPixel : public ::testing::TestWithParam<PixelCase> {};

TEST_P(ConverterPixel, ConvertsOnePixel) {
    const auto& p = GetParam();
    // Worked values from the case labels: 5640 >> 8 = 22. Gray 22 × 255 = 5610 = 0x15EA, which is
    // written as EA 15. White to MONO16 is 255 × 255 = 65025 = 0xFE01, written as 01 FE. MONO8 200
    // to RGB64 gives each channel 200 << 8 (bytes 0, 200). The 64-bit to 8-bit cases keep only
    // high bytes, so 0x01FF becomes 1 and RGB64 words give 18, 52, 86.
    EXPECT_EQ(convert_pixel(p.from, p.to, p.in), p.out) << p.what;
}

// 16-bit words are written low byte first.
INSTANTIATE_TEST_SUITE_P(
    Values, ConverterPixel,
    ::testing::Values(
        PixelCase{"gray of (B10,G20,R30) is 5640>>8",
                  image_type::RGB32,
                  image_type::MONO8,
                  {10, 20, 30, 0},
                  {22}},
        PixelCase{"gray times 255 = 5610",
                  image_type::RGB32,
                  image_type::MONO16,
                  {10, 20, 30, 0},
                  {0xEA, 0x15}},
        PixelCase{
            "white to MONO8", image_type::RGB32, image_type::MONO8, {255, 255, 255, 0}, {255}},
        PixelCase{"white to MONO16 is 65025",
                  image_type::RGB32,
                  image_type::MONO16,
                  {255, 255, 255, 9},
                  {0x01, 0xFE}},
        PixelCase{"RGB24 to RGB32 alpha 255",
                  image_type::RGB24,
                  image_type::RGB32,
                  {1, 2, 3},
                  {1, 2, 3, 255}},
        PixelCase{"RGB24 gray", image_type::RGB24, image_type::MONO8, {1, 2, 3}, {2}},
        PixelCase{"RGB32 to RGB24 drops alpha",
                  image_type::RGB32,
                  image_type::RGB24,
                  {1, 2, 3, 4},
                  {1, 2, 3}},
        PixelCase{"MONO8 200 to RGB64 alpha 0xFF00",
                  image_type::MONO8,
                  image_type::RGB64,
                  {200},
                  {0, 200, 0, 200, 0, 200, 0, 255}},
        PixelCase{"RGB32 to RGB64 alpha 65535",
                  image_type::RGB32,
                  image_type::RGB64,
                  {200, 200, 200, 7},
                  {0, 200, 0, 200, 0, 200, 255, 255}},
        PixelCase{"RGB64 high bytes to RGB32",
                  image_type::RGB64,
                  image_type::RGB32,
                  {0x77, 18, 0xFF, 52, 0x01, 86, 0, 0},
                  {18, 52, 86, 255}},
        PixelCase{"RGB64 gray of high bytes",
                  image_type::RGB64,
                  image_type::MONO8,
                  {0xFF, 10, 0xFF, 20, 0xFF, 30, 0, 0},
                  {22}},
        PixelCase{
            "MONO16 0x01FF to MONO8", image_type::MONO16, image_type::MONO8, {0xFF, 0x01}, {1}},
        PixelCase{"MONO16 0x01FF to RGB32",
                  image_type::MONO16,
                  image_type::RGB32,
                  {0xFF, 0x01},
                  {1, 1, 1, 255}},
        PixelCase{"MONO8 to RGB24", image_type::MONO8, image_type::RGB24, {77}, {77, 77, 77}},
        PixelCase{"MONO8 to RGB32", image_type::MONO8, image_type::RGB32, {77}, {77, 77, 77, 255}},
        PixelCase{"Bayer16 to MONO8 keeps high byte",
                  image_type::GBRG16,
                  image_type::MONO8,
                  {0x34, 0x12},
                  {0x12}},
        PixelCase{"1x1 Bayer to RGB32 writes nothing",
                  image_type::RGGB8,
                  image_type::RGB32,
                  {9},
                  {kFill, kFill, kFill, kFill}},
        PixelCase{"1x1 RGB32 to Bayer writes nothing",
                  image_type::RGB32,
                  image_type::BGGR8,
                  {1, 2, 3, 4},
                  {kFill}}));

// Equal channels v, v, v must give back exactly v for all 256 values, so the gray computation has
// no rounding drift at 0, at 255 or in between.
TEST(Converter, GrayOfEqualChannelsIsExact) {
    for (int v = 0; v < 256; ++v) {
        const auto b = static_cast<std::uint8_t>(v);
        EXPECT_EQ(convert_pixel(image_type::RGB32, image_type::MONO8, {b, b, b, 0})[0], v);
    }
}

// Every pair the converter offers, and only those.
TEST(Converter, OffersExactlyTheRegisteredPairs) {
    using T = image_type;
    // 33 pairs in total. Bayer decoders go to RGB32, and the 16-bit Bayer types also go to MONO8.
    // Encoders into the 8-bit Bayer types start only from RGB32 or RGB64.
    const std::set<std::pair<T, T>> expected = {
        {T::RGB24, T::RGB32},  {T::RGB24, T::MONO8},  {T::MONO16, T::RGB32}, {T::MONO16, T::MONO8},
        {T::MONO8, T::RGB32},  {T::MONO8, T::RGB24},  {T::MONO8, T::RGB64},  {T::RGB32, T::MONO8},
        {T::RGB32, T::MONO16}, {T::RGB32, T::RGGB8},  {T::RGB32, T::BGGR8},  {T::RGB32, T::GRBG8},
        {T::RGB32, T::GBRG8},  {T::RGB32, T::RGB24},  {T::RGB32, T::RGB64},  {T::RGB64, T::RGB32},
        {T::RGB64, T::RGGB8},  {T::RGB64, T::BGGR8},  {T::RGB64, T::GRBG8},  {T::RGB64, T::GBRG8},
        {T::RGB64, T::MONO8},  {T::BGGR8, T::RGB32},  {T::GRBG8, T::RGB32},  {T::RGGB8, T::RGB32},
        {T::GBRG8, T::RGB32},  {T::BGGR16, T::RGB32}, {T::GRBG16, T::RGB32}, {T::RGGB16, T::RGB32},
        {T::GBRG16, T::RGB32}, {T::RGGB16, T::MONO8}, {T::BGGR16, T::MONO8}, {T::GRBG16, T::MONO8},
        {T::GBRG16, T::MONO8},
    };
    // A pair listed twice would collapse in the set and drop the size below 33, so this assertion
    // guards the list itself.
    ASSERT_EQ(expected.size(), 33u);
    filter::Converter c;
    // Sweeps underlying values 0 through 14 on both sides, 225 pairs, with one converter object.
    // Each selection must succeed exactly when the pair is listed, whatever the previous call
    // returned.
    for (int a = 0; a <= 14; ++a) {
        for (int b = 0; b <= 14; ++b) {
            const auto from = static_cast<T>(a);
            const auto to = static_cast<T>(b);
            EXPECT_EQ(c.initializeKernel(from, to), expected.count({from, to}) == 1)
                << a << " -> " << b;
        }
    }
}

// With only an input type, the converter chooses the output itself. In each case here, the
// expected output is the first pair with that input as listed in the previous test, for example
// RGB32 to MONO8.
TEST(Converter, SelectionByInputAlone) {
    using T = image_type;
    const std::vector<std::pair<T, T>> cases = {
        {T::RGB24, T::RGB32},  {T::RGB32, T::MONO8}, {T::RGB64, T::RGB32}, {T::MONO8, T::RGB32},
        {T::MONO16, T::RGB32}, {T::RGGB8, T::RGB32}, {T::BGGR8, T::RGB32}, {T::GRBG16, T::RGB32},
    };
    filter::Converter c;
    for (const auto& [in, out] : cases) {
        ASSERT_TRUE(c.initializeKernel(in));
        EXPECT_EQ(c.outputType(), out);
    }
    // YUV422 is not the input of any pair, so selection by input alone fails.
    EXPECT_FALSE(c.initializeKernel(T::YUV422));
    EXPECT_TRUE(c.initializeKernel(T::RGB32, T::RGB64));
    // RGB24 to RGB32 and RGB32 to RGB64 both exist, but no two-step route is formed, so RGB24 to
    // RGB64 is refused.
    EXPECT_FALSE(c.initializeKernel(T::RGB24, T::RGB64));
}

TEST(Converter, BottomUpHonouredOnlyByTheRgb64Kernels) {
    // Three lines, each pixel's channels = its memory line number.
    Frame src64(image_type::RGB64, 1, 3);
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t c = 0; c < 3; ++c) {
            // The high byte is the line number + 1 and the low byte is 0. RGB32 output keeps the
            // high byte, so it shows the memory line directly.
            src64.set_word(0, y, c, static_cast<std::uint16_t>((y + 1) << 8));
        }
    }
    src64.d.bottom_up = true;
    filter::Converter c;
    ASSERT_TRUE(c.initializeKernel(image_type::RGB64, image_type::RGB32));
    Frame dst(image_type::RGB32, 1, 3);
    c.transform(src64.d, dst.d);
    EXPECT_EQ(dst.at(0, 0), 3); // last line in memory becomes line 0
    EXPECT_EQ(dst.at(0, 2), 1);

    // Reuses dst and the converter. The next initializeKernel switches the kernel.
    Frame src24(image_type::RGB24, 1, 3);
    for (std::uint32_t y = 0; y < 3; ++y) {
        // Only channel 0 is set; the other channels stay 0 from construction.
        src24.at(0, y) = static_cast<std::uint8_t>(y + 1);
    }
    src24.d.bottom_up = true;
    ASSERT_TRUE(c.initializeKernel(image_type::RGB24, image_type::RGB32));
    c.transform(src24.d, dst.d);
    EXPECT_EQ(dst.at(0, 0), 1); // copied as it lies in memory
    EXPECT_EQ(dst.at(0, 2), 3);
}

TEST(Converter, PitchesArePaddingAware) {
    // Padded source and destination lines: the padding of the destination stays untouched and
    // the padded source converts like an unpadded one.
    Frame packed(image_type::RGB24, 5, 3);
    // The packed source has 15 bytes per line. The padded copy below has pitch 20, so its last 5
    // bytes of each line stay 0x5A.
    packed.noise(7);
    Frame padded(image_type::RGB24, 5, 3, 20, 0x5A);
    for (std::uint32_t y = 0; y < 3; ++y) {
        // 15 = 5 pixels × 3 bytes, which leaves the padding as it is.
        std::copy_n(packed.line(y), 15, padded.line(y));
    }

    filter::Converter c;
    ASSERT_TRUE(c.initializeKernel(image_type::RGB24, image_type::MONO8));
    Frame expected(image_type::MONO8, 5, 3);
    // Reference output from the packed source, into a packed MONO8 frame.
    c.transform(packed.d, expected.d);
    // Pitch 8 for width 5 leaves bytes 5 to 7 of each line as padding; they must still hold kFill
    // afterwards.
    Frame out(image_type::MONO8, 5, 3, 8, kFill);
    c.transform(padded.d, out.d);
    for (std::uint32_t y = 0; y < 3; ++y) {
        EXPECT_TRUE(std::equal(expected.line(y), expected.line(y) + 5, out.line(y)));
        for (std::uint32_t x = 5; x < 8; ++x) {
            EXPECT_EQ(out.line(y)[x], kFill);
        }
    }
}

// A source of width 0 or height 0 must leave the 3x3 destination untouched. This is checked for a
// generic pair, a 16-bit Bayer to MONO8 pair and an 8-bit Bayer decode.
TEST(Converter, EmptySourceWritesNothing) {
    filter::Converter c;
    for (const auto& [w, h] : {std::pair{0u, 3u}, std::pair{3u, 0u}}) {
        for (const auto& [from, to] : {std::pair{image_type::RGB32, image_type::MONO8},
                                       std::pair{image_type::RGGB16, image_type::MONO8},
                                       std::pair{image_type::RGGB8, image_type::RGB32}}) {
            ASSERT_TRUE(c.initializeKernel(from, to));
            // With pitch 16, the zero-width source still owns 48 bytes. The zero-height one owns
            // none.
            Frame src(from, w, h, 16);
            Frame dst(to, 3, 3, 0, kFill);
            c.transform(src.d, dst.d);
            EXPECT_TRUE(
                std::all_of(dst.bytes.begin(), dst.bytes.end(), [](auto b) { return b == kFill; }));
        }
    }
}

// ---- Bayer ----

struct BayerDecodeCase {
    image_type pattern;
    Bytes bgr; // pixel (0, 0) of a 2x2 frame with samples 10, 20 / 30, 40
};

class BayerDecode : public ::testing::TestWithParam<BayerDecodeCase> {};

// Samples 10 20 / 30 40. For RGGB, red is 10 and blue is 40. Green is 20, the top-right sample,
// not the average 25 of both greens. So B, G, R = 40, 20, 10. For GRBG, green is the top-left 10.
// A 2x2 frame holds one cell, so only pixel (0, 0) is written.
TEST_P(BayerDecode, TwoByTwoCellWritesOnlyTopLeftColour) {
    const auto& p = GetParam();
    Frame src(p.pattern, 2, 2);
    // bytes is reassigned, so d.data is pointed at its storage again.
    src.bytes = {10, 20, 30, 40};
    src.d.data = src.bytes.data();
    filter::Converter c;
    ASSERT_TRUE(c.initializeKernel(p.pattern));
    ASSERT_EQ(c.outputType(), image_type::RGB32);
    Frame dst(image_type::RGB32, 2, 2, 0, kFill);
    c.transform(src.d, dst.d);
    // The first three bytes are B, G, R. Byte 3 is the alpha byte, which the decoder does not
    // write. The other three pixels also stay kFill.
    EXPECT_EQ(Bytes(dst.bytes.begin(), dst.bytes.begin() + 3), p.bgr);
    EXPECT_EQ(dst.bytes[3], kFill);
    EXPECT_TRUE(
        std::all_of(dst.bytes.begin() + 4, dst.bytes.end(), [](auto b) { return b == kFill; }));
}

INSTANTIATE_TEST_SUITE_P(Patterns, BayerDecode,
                         ::testing::Values(BayerDecodeCase{image_type::RGGB8, {40, 20, 10}},
                                           BayerDecodeCase{image_type::BGGR8, {10, 20, 40}},
                                           BayerDecodeCase{image_type::GRBG8, {30, 10, 20}},
                                           BayerDecodeCase{image_type::GBRG8, {20, 10, 30}}));

// The high bytes are 0x0A, 0x14, 0x1E, 0x28. As in the RGGB8 case, B comes from the bottom right
// (0x28), G from the top right (0x14) and R from the top left (0x0A). The alpha byte stays kFill.
TEST(Converter, Bayer16DecodeUsesHighBytes) {
    Frame src(image_type::RGGB16, 2, 2);
    src.set_word(0, 0, 0, 0x0A10);
    src.set_word(1, 0, 0, 0x1420);
    src.set_word(0, 1, 0, 0x1E30);
    src.set_word(1, 1, 0, 0x2840);
    filter::Converter c;
    ASSERT_TRUE(c.initializeKernel(image_type::RGGB16, image_type::RGB32));
    Frame dst(image_type::RGB32, 2, 2, 0, kFill);
    c.transform(src.d, dst.d);
    EXPECT_EQ(Bytes(dst.bytes.begin(), dst.bytes.begin() + 4), (Bytes{0x28, 0x14, 0x0A, kFill}));
}

// A frame one pixel wide or high has no whole 2x2 cell, so the 4x4 destination keeps kFill
// everywhere.
TEST(Converter, ThinBayerFramesWriteNothing) {
    filter::Converter c;
    ASSERT_TRUE(c.initializeKernel(image_type::GRBG8, image_type::RGB32));
    for (const auto& [w, h] : {std::pair{1u, 4u}, std::pair{4u, 1u}}) {
        Frame src(image_type::GRBG8, w, h, 0, 9);
        Frame dst(image_type::RGB32, 4, 4, 0, kFill);
        c.transform(src.d, dst.d);
        EXPECT_TRUE(
            std::all_of(dst.bytes.begin(), dst.bytes.end(), [](auto b) { return b == kFill; }));
    }
}

// RGGB16 to MONO8 ignores the mosaic layout and must match MONO16 to MONO8 byte for byte on the
// same words, here for an odd 7x5 frame.
TEST(Converter, Bayer16ToMono8EqualsMono16ToMono8) {
    Frame src(image_type::RGGB16, 7, 5);
    src.noise(3);
    filter::Converter c;
    Frame a(image_type::MONO8, 7, 5);
    Frame b(image_type::MONO8, 7, 5);
    ASSERT_TRUE(c.initializeKernel(image_type::RGGB16, image_type::MONO8));
    c.transform(src.d, a.d);
    // Both types use 2 bytes per pixel, so the same buffer and pitch are read as MONO16.
    src.d.type = image_type::MONO16;
    ASSERT_TRUE(c.initializeKernel(image_type::MONO16, image_type::MONO8));
    c.transform(src.d, b.d);
    EXPECT_EQ(a.bytes, b.bytes);
}

struct BayerEncodeCase {
    image_type pattern;
    // The samples are in memory order: (0,0), (1,0), (0,1), (1,1).
    Bytes samples; // of a 2x2 frame whose pixels are all (B1, G2, R3)
};

class BayerEncode : public ::testing::TestWithParam<BayerEncodeCase> {};

// The RGB32 source holds B1, G2, R3 in every pixel. The RGB64 source carries the same values in
// the high bytes, with 0xCD as the low byte. Both must produce the identical mosaic, which shows
// the encoder takes only the high byte.
TEST_P(BayerEncode, FromRgb32AndRgb64) {
    const auto& p = GetParam();
    filter::Converter c;
    Frame src32(image_type::RGB32, 2, 2);
    Frame src64(image_type::RGB64, 2, 2);
    for (std::uint32_t y = 0; y < 2; ++y) {
        for (std::uint32_t x = 0; x < 2; ++x) {
            for (std::uint32_t ch = 0; ch < 3; ++ch) {
                src32.at(x, y, ch) = static_cast<std::uint8_t>(ch + 1);
                src64.set_word(
                    x, y, ch,
                    static_cast<std::uint16_t>(((ch + 1) << 8) | 0xCD)); // low byte ignored
            }
        }
    }
    for (Frame* src : {&src32, &src64}) {
        // The input type is taken from the source frame, so the same loop selects RGB32 to
        // pattern, then RGB64 to pattern.
        ASSERT_TRUE(c.initializeKernel(src->d.type, p.pattern));
        Frame dst(p.pattern, 2, 2, 0, kFill);
        c.transform(src->d, dst.d);
        EXPECT_EQ(dst.bytes, p.samples);
    }
}

// For example, RGGB puts R3 G2 / G2 B1, and GBRG puts G2 B1 / R3 G2.
INSTANTIATE_TEST_SUITE_P(Patterns, BayerEncode,
                         ::testing::Values(BayerEncodeCase{image_type::RGGB8, {3, 2, 2, 1}},
                                           BayerEncodeCase{image_type::GBRG8, {2, 1, 3, 2}},
                                           BayerEncodeCase{image_type::GRBG8, {2, 3, 1, 2}},
                                           BayerEncodeCase{image_type::BGGR8, {1, 2, 2, 3}}));

// A 5x3 destination holds only the whole 2x2 blocks in columns 0 to 3 and rows 0 to 1. Column 4
// and row 2 stay kFill. A source fill of 7 makes every sample 7.
TEST(Converter, EncoderWalksWholeBlocksOfTheDestination) {
    Frame src(image_type::RGB32, 5, 3, 0, 7);
    Frame dst(image_type::RGGB8, 5, 3, 0, kFill);
    filter::Converter c;
    ASSERT_TRUE(c.initializeKernel(image_type::RGB32, image_type::RGGB8));
    c.transform(src.d, dst.d);
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 0; x < 5; ++x) {
            EXPECT_EQ(dst.at(x, y), (x < 4 && y < 2) ? 7 : kFill) << x << "," << y;
        }
    }
}

// With bottom_up set, the first destination line comes from the last memory line, so the red
// sample at (0, 0) is 200, not 100.
TEST(Converter, EncoderHonoursBottomUpSource) {
    Frame src(image_type::RGB32, 2, 2);
    for (std::uint32_t x = 0; x < 2; ++x) {
        src.at(x, 0, 2) = 100; // red of the first line in memory
        src.at(x, 1, 2) = 200; // red of the last line in memory
    }
    src.d.bottom_up = true;
    Frame dst(image_type::RGGB8, 2, 2);
    filter::Converter c;
    ASSERT_TRUE(c.initializeKernel(image_type::RGB32, image_type::RGGB8));
    c.transform(src.d, dst.d);
    EXPECT_EQ(dst.at(0, 0), 200);
}

TEST(Converter, Rgb64RedHighByteIsTheRedSample) {
    Frame src(image_type::RGB64, 2, 2);
    // << binds tighter than |, so the word is 0xAB42 and its high byte is 171. The low byte 0x42
    // must not show in the sample.
    src.set_word(0, 0, 2, 171 << 8 | 0x42);
    Frame dst(image_type::RGGB8, 2, 2);
    filter::Converter c;
    ASSERT_TRUE(c.initializeKernel(image_type::RGB64, image_type::RGGB8));
    c.transform(src.d, dst.d);
    EXPECT_EQ(dst.at(0, 0), 171);
}

// A uniform colour laid out as a mosaic decodes back to that colour at every written pixel,
// whatever the parity of the pixel and with odd frame sizes.
TEST(Converter, MosaicOfUniformColourDecodesToThatColour) {
    const std::pair<image_type, image_type> patterns[] = {
        {image_type::RGGB8, image_type::RGGB16},
        {image_type::GRBG8, image_type::GRBG16},
        {image_type::GBRG8, image_type::GBRG16},
        {image_type::BGGR8, image_type::BGGR16},
    };
    constexpr std::uint32_t w = 9, h = 7;
    // The colour frame is one pixel larger each way (10x8). Its even size lets the encoder write
    // every sample.
    Frame colour(image_type::RGB32, w + 1, h + 1);
    for (std::uint32_t y = 0; y <= h; ++y) {
        for (std::uint32_t x = 0; x <= w; ++x) {
            colour.at(x, y, 0) = 11;
            colour.at(x, y, 1) = 22;
            colour.at(x, y, 2) = 33;
        }
    }
    filter::Converter c;
    for (const auto& [p8, p16] : patterns) {
        Frame mosaic(p8, w + 1, h + 1); // even size: fully written
        ASSERT_TRUE(c.initializeKernel(image_type::RGB32, p8));
        c.transform(colour.d, mosaic.d);
        Frame mosaic16(p16, w + 1, h + 1);
        for (std::uint32_t y = 0; y <= h; ++y) {
            for (std::uint32_t x = 0; x <= w; ++x) {
                // The high byte is the 8-bit sample and the low byte is 0x99, which the 16-bit
                // decoder must ignore.
                mosaic16.set_word(x, y, 0, static_cast<std::uint16_t>(mosaic.at(x, y) << 8 | 0x99));
            }
        }
        // Only width and height shrink; pitch stays, so the decoders read the same lines but see a
        // 9x7 frame.
        mosaic.d.width = w; // decode odd sizes
        mosaic.d.height = h;
        mosaic16.d.width = w;
        mosaic16.d.height = h;
        for (Frame* m : {&mosaic, &mosaic16}) {
            ASSERT_TRUE(c.initializeKernel(m->d.type, image_type::RGB32));
            Frame out(image_type::RGB32, w, h, 0, kFill);
            c.transform(m->d, out.d);
            for (std::uint32_t y = 0; y < h; ++y) {
                for (std::uint32_t x = 0; x < w; ++x) {
                    // A pixel is written only when its 2x2 cell fits. For 9x7 that is x from 0 to
                    // 7 and y from 0 to 5, so the last column and row stay kFill. For 2x2 this
                    // leaves only (0, 0), as in the BayerDecode cases.
                    const bool written = x + 1 < w && y + 1 < h;
                    EXPECT_EQ(out.at(x, y, 0), written ? 11 : kFill)
                        << int(m->d.type) << " " << x << "," << y;
                    EXPECT_EQ(out.at(x, y, 1), written ? 22 : kFill);
                    EXPECT_EQ(out.at(x, y, 2), written ? 33 : kFill);
                    EXPECT_EQ(out.at(x, y, 3), kFill);
                }
            }
        }
    }
}

} // namespace
