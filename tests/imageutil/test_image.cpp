// Images of the image utilities: bytes per pixel, allocation and its size limit, pixel-format
// mapping and YUV values.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>

#include "imageutil/image.h"

using ImageUtil::Image;
using zor_imagesource::image_type;

// There is one expected byte count per image_type value from 0 to 16. Values 0, 15 and 16 have no
// pixel size and give 0.
TEST(ImageUtilBytesPerPixel, AllTypes) {
    const std::uint32_t expected[] = {0, 3, 4, 8, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 0, 0};
    for (int i = 0; i <= 16; ++i) {
        EXPECT_EQ(ImageUtil::bytes_per_pixel(static_cast<image_type>(i)), expected[i]) << i;
    }
    // Negative and far-out-of-range values also give 0.
    EXPECT_EQ(ImageUtil::bytes_per_pixel(static_cast<image_type>(-1)), 0u);
    EXPECT_EQ(ImageUtil::bytes_per_pixel(static_cast<image_type>(1000)), 0u);
}

TEST(ImageUtilImage, Rgb32ImageIsZeroFilledAndDescribed) {
    // 5 pixels × 4 bytes gives 20 bytes a line with no padding, and 20 × 3 lines gives 60 bytes,
    // all zero.
    Image image(5, 3, image_type::RGB32);
    EXPECT_EQ(image.bytesPerLine, 20u);
    EXPECT_EQ(image.stride(), 20u);
    EXPECT_EQ(image.bytesPerPixel(), 4u);
    ASSERT_EQ(image.pixels.size(), 60u);
    for (auto byte : image.pixels) {
        EXPECT_EQ(byte, 0);
    }

    // The descriptor points at the image's own vector storage, so it stays valid only while the
    // image lives and its pixels are not reallocated.
    const auto desc = image.getDescriptor();
    EXPECT_EQ(desc.type, image_type::RGB32);
    EXPECT_EQ(desc.width, 5u);
    EXPECT_EQ(desc.height, 3u);
    EXPECT_EQ(desc.pitch, 20u);
    EXPECT_FALSE(desc.bottom_up);
    EXPECT_EQ(desc.data, image.pixels.data());
}

TEST(ImageUtilImage, UnknownTypeGivesNoBytes) {
    // With 0 bytes per pixel the line length is 0 and no buffer is allocated, even for a 5×3 size.
    Image none(5, 3, image_type::none);
    EXPECT_EQ(none.bytesPerLine, 0u);
    EXPECT_TRUE(none.pixels.empty());
    Image beyond(5, 3, static_cast<image_type>(15));
    EXPECT_EQ(beyond.bytesPerLine, 0u);
    EXPECT_TRUE(beyond.pixels.empty());
}

TEST(ImageUtilImage, OversizeIsRefusedInsteadOfWrapping) {
    // 65536 x 16384 x 4 bytes is exactly 4 GiB: in 32-bit arithmetic it would wrap to 0.
    EXPECT_THROW(Image(65536, 16384, image_type::RGB32), std::overflow_error);
    // A single line longer than 4 GiB.
    EXPECT_THROW(Image(0x40000000u, 1, image_type::RGB64), std::overflow_error);
    // The message must contain the requested size written as WxH.
    try {
        Image(70000, 70000, image_type::RGB32);
        FAIL() << "no exception";
    } catch (const std::overflow_error& e) {
        EXPECT_NE(std::string(e.what()).find("70000x70000"), std::string::npos) << e.what();
    }
    // Big in pixels but empty in bytes is fine.
    Image empty(70000, 70000, image_type::none);
    // 70000² pixels at 0 bytes each is 0 bytes, so the size check lets it through.
    EXPECT_TRUE(empty.pixels.empty());
}

// image_type and zorgx::PixelFormat share their numbers 1 to 14 in both directions.
TEST(ImageUtilPixelFormat, MapsByNumber) {
    for (int i = 1; i <= 14; ++i) {
        EXPECT_EQ(
            static_cast<int>(ImageUtil::image_type_to_pixel_format(static_cast<image_type>(i))), i);
        EXPECT_EQ(static_cast<int>(
                      ImageUtil::pixel_format_to_image_type(static_cast<zorgx::PixelFormat>(i))),
                  i);
    }
    EXPECT_EQ(ImageUtil::image_type_to_pixel_format(image_type::YUV422),
              zorgx::PixelFormat::YUV422);

    // 0, 15 and -1 have no counterpart, and each direction throws runtime_error with its own
    // message.
    for (int bad : {0, 15, -1}) {
        try {
            ImageUtil::image_type_to_pixel_format(static_cast<image_type>(bad));
            FAIL() << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Unknown image_type.");
        }
        try {
            ImageUtil::pixel_format_to_image_type(static_cast<zorgx::PixelFormat>(bad));
            FAIL() << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Unknown zorgx::PixelFormat.");
        }
    }
}

// The output buffer is prefilled with 1, 2, 3, 4, so all four bytes, including the alpha of 255,
// must be written by the conversion.
TEST(ImageUtilYuv, KnownValues) {
    struct Case {
        unsigned char y, u, v;
        std::array<unsigned char, 4> rgba;
    };
    // With U = V = 128 the result is gray equal to Y, as with 0, 128 and 255. The other cases land
    // on the 0 and 255 limits.
    const Case cases[] = {
        {0, 128, 128, {0, 0, 0, 255}},      {255, 128, 128, {255, 255, 255, 255}},
        {128, 0, 255, {255, 82, 0, 255}},   {16, 16, 240, {169, 0, 0, 255}},
        {100, 200, 50, {0, 130, 224, 255}}, {128, 128, 128, {128, 128, 128, 255}},
    };
    for (const auto& c : cases) {
        std::array<unsigned char, 4> out{1, 2, 3, 4};
        ImageUtil::yuv_to_rgba(c.y, c.u, c.v, out.data());
        EXPECT_EQ(out, c.rgba) << int(c.y) << "," << int(c.u) << "," << int(c.v);
    }
}
