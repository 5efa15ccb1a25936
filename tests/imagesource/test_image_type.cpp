// Names of image types, video formats and binning, the media-type table and the camera format
// table.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "imagesource/image_descriptor.h"
#include "imagesource/image_type.h"
#include "imagesource/media_type_info.h"
#include "imagesource/ovix_src_fmt.h"
#include "imagesource/video_format.h"

using zor_imagesource::BinningSkippingDesc;
using zor_imagesource::image_type;
using zor_imagesource::image_type_name;

// Values 0 to 14 map by index onto the expected table, and value 0 has an empty name. Values
// outside that range, here 15 and -1, also give an empty name. The last check looks again at 9,
// the first of the 16-bit types.
TEST(ImageType, NamesOfAllValues) {
    const char* expected[] = {"",       "RGB24",  "RGB32",  "RGB64",  "MONO8",
                              "RGGB8",  "GRBG8",  "GBRG8",  "BGGR8",  "MONO16",
                              "RGGB16", "GRBG16", "GBRG16", "BGGR16", "YUV422"};
    // Streaming i into the expectation names the failing enum value in the test output.
    for (int i = 0; i <= 14; ++i) {
        EXPECT_EQ(image_type_name(static_cast<image_type>(i)), expected[i]) << i;
    }
    EXPECT_EQ(image_type_name(static_cast<image_type>(15)), "");
    EXPECT_EQ(image_type_name(static_cast<image_type>(-1)), "");
    EXPECT_EQ(image_type_name(static_cast<image_type>(9)), "MONO16");
}

// The name is the type name, a space, and "WIDTHxHEIGHT" in parentheses. Tests of the camera
// source pass exactly this text to set_videoformat.
TEST(VideoFormat, NameIsTypeAndSize) {
    EXPECT_EQ(zor_imagesource::make_video_format_name(image_type::RGB32, 640, 480),
              "RGB32 (640x480)");
    EXPECT_EQ(zor_imagesource::make_video_format_name(image_type::RGB32, 1920, 1080),
              "RGB32 (1920x1080)");
}

// The cases pin these rules. A nonzero binning field selects the word "Binning", even 7, and zero
// selects "Skipping". The mode reads "Disabled" whenever both factors are at most 1, as with
// {1,0}, {0,0} and {0,1}. Equal factors give one "Nx". Unequal factors give the vertical factor
// first, as in {4,2} becoming "2x Vertical 4x Horizontal". A zero factor beside a larger one is
// printed as "0x".
TEST(BinningSkippingDesc, ToString) {
    struct Case {
        std::uint32_t h, v;
        std::int32_t binning;
        const char* text;
    };
    const Case cases[] = {
        {1, 1, 1, "Binning Disabled"},
        {2, 2, 1, "Binning 2x"},
        {2, 1, 0, "Skipping 2x Horizontal"},
        {1, 4, 1, "Binning 4x Vertical"},
        {2, 4, 1, "Binning 4x Vertical 2x Horizontal"},
        {3, 0, 0, "Skipping 0x Vertical 3x Horizontal"},
        {0, 0, 0, "Skipping Disabled"},
        {1, 0, 1, "Binning Disabled"},
        {0, 2, 1, "Binning 2x Vertical 0x Horizontal"},
        {4, 4, 0, "Skipping 4x"},
        {0, 1, 7, "Binning Disabled"},
        {4, 2, 1, "Binning 2x Vertical 4x Horizontal"},
    };
    for (const auto& c : cases) {
        // The aggregate order is horizontal, vertical, then the binning flag. The failure message
        // repeats it in that order.
        BinningSkippingDesc desc{c.h, c.v, c.binning};
        EXPECT_EQ(desc.toString(), c.text) << c.h << "," << c.v << "," << c.binning;
    }
}

TEST(MediaTypeInfo, FourteenEntriesInTypeOrder) {
    // The table holds types 1 to 14 only; none has no entry. Iteration must visit keys in
    // ascending order, which the running counter checks.
    ASSERT_EQ(media_type_info_dict.size(), 14u);
    int expected_type = 1;
    for (const auto& [type, info] : media_type_info_dict) {
        EXPECT_EQ(static_cast<int>(type), expected_type++);
    }

    const auto& mono16 = media_type_info_dict.at(image_type::MONO16);
    // Mono formats use the raw media type with GStreamer format names, and the 16-bit one is
    // little-endian at two bytes per pixel. The mosaic types use video/x-bayer with lower-case
    // pattern names.
    EXPECT_EQ(mono16.media_type, "video/x-raw");
    EXPECT_EQ(mono16.format, "GRAY16_LE");
    EXPECT_EQ(mono16.bytes_per_pixel, 2);
    EXPECT_EQ(media_type_info_dict.count(image_type::none), 0u);

    const auto& bggr16 = media_type_info_dict.at(image_type::BGGR16);
    EXPECT_EQ(bggr16.media_type, "video/x-bayer");
    EXPECT_EQ(bggr16.format, "bggr16");
    EXPECT_EQ(media_type_info_dict.at(image_type::YUV422).format, "YUY2");
    EXPECT_EQ(media_type_info_dict.at(image_type::RGB64).bytes_per_pixel, 8);
}

TEST(OvixSrcFmt, ThirtyNineCameraFormats) {
    using zor_imagesource::ovix_src_fmt_dict;
    using Types = std::vector<image_type>;
    // The nested loop below accounts for 32 of the 39 keys: four mosaic patterns times eight depth
    // suffixes. Among the other keys, the 8-bit mosaic "grbg" maps to the mosaic plus RGB24 and
    // RGB32. Deeper mosaics map to the 16-bit mosaic plus RGB64.
    EXPECT_EQ(ovix_src_fmt_dict.size(), 39u);
    EXPECT_EQ(ovix_src_fmt_dict.at("bggr12p"), (Types{image_type::BGGR16, image_type::RGB64}));
    EXPECT_EQ(ovix_src_fmt_dict.at("rggb10sp"), (Types{image_type::RGGB16, image_type::RGB64}));
    EXPECT_EQ(ovix_src_fmt_dict.at("gbrg16"), (Types{image_type::GBRG16, image_type::RGB64}));
    EXPECT_EQ(ovix_src_fmt_dict.at("grbg"),
              (Types{image_type::GRBG8, image_type::RGB24, image_type::RGB32}));
    EXPECT_EQ(ovix_src_fmt_dict.at("YUY2"), (Types{image_type::YUV422}));
    EXPECT_EQ(ovix_src_fmt_dict.at("GRAY8"), (Types{image_type::MONO8}));
    EXPECT_EQ(ovix_src_fmt_dict.at("GRAY16_LE"), (Types{image_type::MONO16}));
    // "14" is not among the listed suffixes, so a 14-bit mosaic has no entry.
    EXPECT_EQ(ovix_src_fmt_dict.count("bggr14"), 0u);
    for (const char* pattern : {"bggr", "gbrg", "grbg", "rggb"}) {
        for (const char* suffix : {"10", "10sp", "10m", "12", "12sp", "12p", "12m", "16"}) {
            EXPECT_EQ(ovix_src_fmt_dict.count(std::string(pattern) + suffix), 1u)
                << pattern << suffix;
        }
    }
}
