// White balance of Bayer images: gain bytes, listed samples, colour orders with odd sizes,
// getters, and the vector kernel against the portable one.

#include "img_filter/whitebalance/whitebalance.h"

#include "test_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using img::fourcc;
using namespace img_filter::whitebalance;
using image = test_images::owned_image;

// Builds gain parameters with the leading flag set to true, then the four gains in the order r,
// gr, b, gb, which is the order every call below passes them.
img::whitebalance_params gains(float r, float gr, float b, float gb) {
    return {true, r, gr, b, gb};
}

// The expectations set a scale of 64 per unit of gain: 0.5 gives 32, 4.0 would give 256 and
// saturates at 255, and negative or NaN gains give 0.
TEST(WhiteBalance, GainBytes) {
    EXPECT_EQ(to_gain_byte(1.0f), 64);
    EXPECT_EQ(to_gain_byte(4.0f), 255);
    EXPECT_EQ(to_gain_byte(0.5f), 32);
    EXPECT_EQ(to_gain_byte(-1.0f), 0);
    EXPECT_EQ(to_gain_byte(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(WhiteBalance, ListedSamples) {
    image by8(fourcc::RGGB, 2, 2);
    by8.set<uint8_t>(0, 0, 64);  // r
    by8.set<uint8_t>(1, 0, 255); // gr
    // Red 64 with gain byte 255 gives 64*255/64 = 255, and green-red 255 with gain byte 32 gives
    // 127.5, which is expected as 127, so the fraction is dropped.
    get_apply_img_c(by8.type())(by8.desc(), gains(4.f, 0.5f, 1.f, 1.f));
    EXPECT_EQ(by8.get<uint8_t>(0, 0), 255);
    EXPECT_EQ(by8.get<uint8_t>(1, 0), 127);

    image by16(fourcc::RG16, 2, 2);
    by16.set<uint16_t>(0, 0, 100);
    get_apply_img_c(by16.type())(by16.desc(), gains(4.f, 1.f, 1.f, 1.f));
    // 100 times 4.0 would be 400; the expected 398 is 100*255/64 = 398.4 with the fraction
    // dropped, which matches the saturated gain byte rather than the float gain.
    EXPECT_EQ(by16.get<uint16_t>(0, 0), 398);

    image f(fourcc::RGf0, 2, 1);
    f.set<float>(0, 0, 0.6f);
    f.set<float>(1, 0, -0.2f);
    get_apply_img_c(f.type())(f.desc(), gains(2.f, 2.f, 1.f, 1.f));
    // 0.6 times 2 is 1.2 and is expected as exactly 1.0, while -0.2 gives -0.4, so float samples
    // are capped at 1.0 but not raised to 0.
    EXPECT_EQ(f.get<float>(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(f.get<float>(1, 0), -0.4f);
}

// A gain of 1.0 is byte 64, so x*64/64 must leave every sample unchanged, and the whole buffer
// must compare equal for all three formats.
TEST(WhiteBalance, UnityGainsLeaveImagesUnchanged) {
    for (fourcc fcc : {fourcc::BA81, fourcc::GB16, fourcc::RGf0}) {
        image img(fcc, 20, 3);
        img.fill_random_bytes(3);
        const image before = img;
        get_apply_img_c(img.type())(img.desc(), gains(1.f, 1.f, 1.f, 1.f));
        EXPECT_TRUE(img == before);
    }
}

TEST(WhiteBalance, PlacementByColourOrderOddSizes) {
    // distinct gains: r 2.0 (128), gr 0.25 (16), b 0.5 (32), gb 0.75 (48); samples all 64
    struct row {
        fourcc fcc;
        uint8_t g00, g01, g10, g11;
    };
    const row rows[] = {{fourcc::RGGB, 128, 16, 48, 32},
                        {fourcc::GRBG, 16, 128, 32, 48},
                        {fourcc::GBRG, 48, 32, 128, 16},
                        {fourcc::BA81, 32, 48, 16, 128}};
    for (const auto& r : rows) {
        // Width 5 and height 3 are odd, so the last column and line hold an incomplete 2x2 cell.
        // Each table row lists the expected value at (even x, even y), (odd x, even y), (even x,
        // odd y) and (odd x, odd y). For example, RGGB puts red at the origin, giving 64*128/64 =
        // 128.
        image img(r.fcc, 5, 3);
        std::fill(img.bytes().begin(), img.bytes().end(), uint8_t(64));
        get_apply_img_c(img.type())(img.desc(), gains(2.f, 0.25f, 0.5f, 0.75f));
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                const uint8_t g = (y & 1) ? ((x & 1) ? r.g11 : r.g10) : ((x & 1) ? r.g01 : r.g00);
                EXPECT_EQ(img.get<uint8_t>(x, y), g) << x << "," << y;
            }
        }
    }
}

TEST(WhiteBalance, Getters) {
    const auto t = [](fourcc f, int cx) { return img::img_type{f, {cx, 4}, 0}; };
    // The SSE4.1 getter needs a width of at least 16 and has no float kernel, while the portable
    // getter accepts width 15; BGf0, Y800 and RG12 get no portable kernel.
    EXPECT_EQ(get_apply_img_sse41(t(fourcc::RG16, 15)), nullptr);
    EXPECT_NE(get_apply_img_sse41(t(fourcc::RG16, 16)), nullptr);
    EXPECT_NE(get_apply_img_c(t(fourcc::RG16, 15)), nullptr);
    EXPECT_EQ(get_apply_img_sse41(t(fourcc::RGf0, 64)), nullptr);
    EXPECT_EQ(get_apply_img_c(t(fourcc::BGf0, 64)), nullptr);
    EXPECT_EQ(get_apply_img_c(t(fourcc::Y800, 64)), nullptr);
    EXPECT_EQ(get_apply_img_c(t(fourcc::RG12, 64)), nullptr);
}

TEST(WhiteBalance, VectorMatchesPortableForWidths16To70) {
    for (fourcc fcc : {fourcc::RGGB, fourcc::BA81, fourcc::GB16, fourcc::BA16}) {
        for (int width = 1; width <= 70; ++width) {
            SCOPED_TRACE(std::to_string(width));
            image a(fcc, width, 3);
            a.fill_random_bytes(width);
            image b = a;
            const auto p = gains(1.7f, 0.9f, 3.99f, 0.3f);
            auto fv = get_apply_img_sse41(b.type());
            // Widths 1 to 15 must get no vector kernel; from 16 up, the widths include multiples
            // of 16 and widths with leftover pixels, and both results must match byte for byte.
            if (width < 16) {
                EXPECT_EQ(fv, nullptr);
                continue;
            }
            get_apply_img_c(a.type())(a.desc(), p);
            fv(b.desc(), p);
            EXPECT_TRUE(a == b);
        }
    }
}

} // namespace
