// The table of transform paths: row selection, source and destination lists, supported
// adjustments, scratch sizes, format predicates and parameter rules.

#include "img_filter/fmt_common/by_pattern.h"
#include "img_pipe/transform_paths.h"
#include "img_pipe/transform_pipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using img::fourcc;
using img::make_fourcc;

// Builds each code from the first four characters of its string, so every entry must have at least
// four; codes shorter than four letters carry a trailing space, as in "Y16 ".
std::vector<fourcc> codes(std::initializer_list<const char*> list) {
    std::vector<fourcc> out;
    for (const char* s : list) {
        out.push_back(img::make_fourcc(s[0], s[1], s[2], s[3]));
    }
    return out;
}

// Writes the four bytes of each code lowest first, each followed by a comma, so a failed list
// comparison prints readable codes and a change of order also fails.
std::string names(const std::vector<fourcc>& list) {
    std::string out;
    for (auto f : list) {
        const auto v = img::to_uint(f);
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
        out += static_cast<char>((v >> 16) & 0xFF);
        out += static_cast<char>((v >> 24) & 0xFF);
        out += ',';
    }
    return out;
}

// The row count is fixed at 58; adding or removing a path row must also update this count and the
// row indices expected by RowSelection.
TEST(TransformTable, HasFiftyEightRows) {
    EXPECT_EQ(img_pipe::impl::transform_path_desc_list().size(), 58u);
}

// find_path_row gives the index of the row that takes the pair, or -1 where none does: RGB6 from
// BA81 has no row, while RGB6 from GRCp uses row 11, and RAW1 and BA81 from BA81 share row 36.
TEST(TransformTable, RowSelection) {
    struct row_case {
        const char* dst;
        const char* src;
        int row;
    };
    const row_case cases[] = {
        {"BGR4", "BA81", 6},  {"BGR3", "RGGB", 6},  {"RAW1", "BA81", 36}, {"BA81", "BA81", 36},
        {"RAW1", "BA10", 32}, {"RGB6", "BA81", -1}, {"RGB6", "GRCp", 11}, {"BGR4", "GRCp", 18},
        {"RGB6", "BG16", 14}, {"BGR4", "RG16", 22}, {"I420", "BA81", 23}, {"YV12", "BGDP", 29},
        {"Y16 ", "Y16 ", 0},  {"BGR4", "Y16 ", 1},  {"Y800", "Y12p", 4},  {"BGR4", "Y10P", 5},
        {"YUY2", "YUY2", 44}, {"Y411", "Y411", 45}, {"RGf0", "PWL3", 46}, {"BGR4", "PWL1", 47},
        {"BGR4", "BGR4", 48}, {"BGR3", "BGR3", 49}, {"BGR4", "P180", 50}, {"ADI2", "P1Cp", 53},
        {"BGR4", "P280", 54}, {"ADC2", "P2CP", 56}, {"UYVY", "UYVY", -1}, {"BGR4", "P116", -1},
    };
    // The message names the source and destination, so a wrong row is reported per pair.
    for (const auto& c : cases) {
        EXPECT_EQ(
            img_pipe::impl::find_path_row(make_fourcc(c.dst[0], c.dst[1], c.dst[2], c.dst[3]),
                                          make_fourcc(c.src[0], c.src[1], c.src[2], c.src[3])),
            c.row)
            << c.src << " -> " << c.dst;
    }
}

// fourcc::none as the destination asks for the sources of every row; the exact order is checked,
// so a reordered table fails here even when the set is unchanged.
TEST(TransformTable, SourceListForAnyDestination) {
    const auto expected =
        codes({"Y16 ", "Y800", "Y10 ", "Y10p", "Y10P", "Y12 ", "Y12P", "Y1DP", "Y12p", "BA81",
               "GBRG", "GRBG", "RGGB", "BG10", "GB10", "BA10", "RG10", "BGAp", "GBAp", "GRAp",
               "RGAp", "BGAP", "GBAP", "GRAP", "RGAP", "BG12", "GB12", "BA12", "RG12", "BGCp",
               "GBCp", "GRCp", "RGCp", "BGCP", "GBCP", "GRCP", "RGCP", "BGDP", "GBDP", "GRDP",
               "RGDP", "BG16", "GB16", "BA16", "RG16", "YUY2", "Y411", "PWL1", "PWL2", "PWL3",
               "P180", "P116", "P1CP", "P1Cp", "P280", "P216", "P2CP", "P2Cp"});
    EXPECT_EQ(names(img_pipe::get_transform_pipe_src_fccs(fourcc::none)), names(expected));
}

// Likewise fourcc::none as the source yields every destination in table order, each listed once.
TEST(TransformTable, DestinationListForAnySource) {
    const auto expected =
        codes({"BGR4", "RGB6", "Y800", "Y16 ", "BGR3", "YV12", "I420", "BA16", "GRBG", "RAW2",
               "RAW1", "RG16", "RGGB", "GB16", "GBRG", "BG16", "BA81", "YUY2", "Y411", "RGf0",
               "ADI1", "PPM1", "ADI2", "PPM2", "ADC1", "PPB1", "ADC2", "PPB2"});
    EXPECT_EQ(names(img_pipe::get_transform_pipe_dst_fccs(fourcc::none)), names(expected));
}

// For one code only the matching rows count: BA81 reaches six destinations.
TEST(TransformTable, ListsForOneCode) {
    EXPECT_EQ(names(img_pipe::get_transform_pipe_dst_fccs(fourcc::BA81)),
              names(codes({"BGR4", "BGR3", "YV12", "I420", "BA81", "RAW1"})));
    const auto bgr4_sources = img_pipe::get_transform_pipe_src_fccs(fourcc::BGR4);
    // BGR4 does not appear among BGR4's sources, although row 48 takes BGR4 to BGR4.
    EXPECT_EQ(std::count(bgr4_sources.begin(), bgr4_sources.end(), fourcc::BGR4), 0);
    // P280 appears exactly once among BGR4's sources.
    EXPECT_EQ(std::count(bgr4_sources.begin(), bgr4_sources.end(), fourcc::P280), 1);
    // UYVY has no destination at all.
    EXPECT_TRUE(img_pipe::get_transform_pipe_dst_fccs(fourcc::UYVY).empty());
}

// Flags in table order: matrix, wb, sat/hue, bright/contrast, sharp/denoise, gamma, tone map,
// colour pol, mono pol, pwl.
std::string flag_text(const img::transform_params_support& s) {
    // One character per flag, '1' for set, in the order of the comment above, so "1111111000"
    // means every flag up to tone mapping is set.
    std::string t;
    for (bool b : {s.color_matrix, s.whitebalance, s.saturation_hue, s.brightness_contrast,
                   s.sharpness_denoise, s.gamma, s.tonemapping, s.pol_color_visualization,
                   s.pol_mono_visualization, s.pwl}) {
        t += b ? '1' : '0';
    }
    return t;
}

// A null flags entry marks a pair with no row, which must yield an empty optional rather than
// all-zero flags.
TEST(TransformTable, SupportFlagsPerPath) {
    struct flag_case {
        const char* dst;
        const char* src;
        const char* flags; // null: no value
    };
    const flag_case cases[] = {
        {"BGR4", "BA81", "1111111000"}, {"YV12", "RGGB", "1111111000"},
        {"RGB6", "BG12", "1111111000"}, {"BGR4", "GRCP", "1111111000"},
        {"I420", "RGDP", "1111111000"}, {"RAW1", "BA10", "0100000000"},
        {"RAW2", "BG16", "0100000000"}, {"Y800", "Y800", "0001111000"},
        {"BGR4", "Y800", "0001111000"}, {"BGR4", "Y12p", "0001111000"},
        {"Y16 ", "Y10 ", "0001111000"}, {"YUY2", "YUY2", "0011100000"},
        {"BGR4", "BGR4", "0000000000"}, {"RGf0", "PWL1", "0100000000"},
        {"BGR4", "PWL2", "1111111001"}, {"BGR4", "P180", "0000000010"},
        {"BGR4", "P280", "0000000100"}, {"ADC1", "P280", "0000000000"},
        {"RGB6", "BA81", nullptr},      {"BGR4", "P216", nullptr},
    };
    for (const auto& c : cases) {
        const auto dst = make_fourcc(c.dst[0], c.dst[1], c.dst[2], c.dst[3]);
        const auto src = make_fourcc(c.src[0], c.src[1], c.src[2], c.src[3]);
        const auto support = img_pipe::get_transform_pipe_support_info(dst, src);
        if (c.flags == nullptr) {
            EXPECT_FALSE(support.has_value()) << c.src << " -> " << c.dst;
        } else {
            ASSERT_TRUE(support.has_value()) << c.src << " -> " << c.dst;
            EXPECT_EQ(flag_text(*support), c.flags) << c.src << " -> " << c.dst;
            // The overload taking plain integer codes must agree with the fourcc one.
            const auto again =
                img_pipe::get_transform_pipe_support_info(img::to_uint(dst), img::to_uint(src));
            ASSERT_TRUE(again.has_value());
            EXPECT_EQ(flag_text(*again), c.flags);
        }
    }
}

// All sizes are checked for a 64x32 destination, so wh is 2048 and each term below is a multiple
// of a line or of the frame.
TEST(TransformTable, ScratchSizesOfTheInfoFunctions) {
    using namespace img_pipe;
    const img::dim d{64, 32};
    const auto t = [&](fourcc f, img::dim dd) { return img::make_img_type(f, dd); };
    const std::size_t wh = 64 * 32;
    // Tone mapping takes two destination lines, the pixel fix its block table.
    const std::size_t tm_bgr4 = 2 * 64 * 4;
    // (64/4 + 1) * (32/8 + 1) * 4 = 17 * 5 * 4 = 340, plus 8776, gives 9116 bytes for every path
    // that uses the pixel fix.
    const std::size_t pf = (64 / 4 + 1) * (32 / 8 + 1) * 4 + 8776;
    // 512 + 6 * 2048 + 2048 = 14848 bytes for an 8-bit Bayer to BGR4 path.
    EXPECT_EQ(transform_by8_to_bgr_info(t(fourcc::BGR4, d), t(fourcc::BA81, d)).scratch_size,
              tm_bgr4 + 6 * wh + wh);
    EXPECT_EQ(
        transform_by10or12or16_to_bgra64_info(t(fourcc::RGB6, d), t(fourcc::BG12, d)).scratch_size,
        2 * 64 * 8 + 12 * wh);
    // The last term, 64 * 12 / 8 * 32, is 96 bytes per line over 32 lines, 3072 bytes.
    EXPECT_EQ(
        transform_by10or12or16_to_bgra32_info(t(fourcc::BGR4, d), t(fourcc::BGCP, d)).scratch_size,
        tm_bgr4 + 7 * wh + 64 * 12 / 8 * 32);
    EXPECT_EQ(
        transform_Mono8or16_to_Mono8or16_info(t(fourcc::Y16, d), t(fourcc::Y16, d)).scratch_size,
        pf + 2 * wh);
    EXPECT_EQ(transform_MONO8_to_BGRx_info(t(fourcc::BGR4, d), t(fourcc::Y800, d)).scratch_size,
              pf + tm_bgr4 + 2 * wh);
    EXPECT_EQ(transform_MonoXX_to_BGRA32_info(t(fourcc::BGR4, d), t(fourcc::Y16, d)).scratch_size,
              pf + tm_bgr4 + 3 * wh);
    EXPECT_EQ(
        transform_yuv_to_yuv_via_yuv8p_info(t(fourcc::YUY2, d), t(fourcc::YUY2, d)).scratch_size,
        6 * wh);
    // A BGR to BGR path needs no scratch at all.
    EXPECT_EQ(transform_bgr_to_bgr_info(t(fourcc::BGR4, d), t(fourcc::BGR4, d)).scratch_size, 0u);
    EXPECT_EQ(transform_pwl_bayer_to_x_info(t(fourcc::BGR4, d), t(fourcc::PWL2, d)).scratch_size,
              tm_bgr4 + 11 * wh + 2 * wh);
    // Polarisation sources are twice the destination in each dimension; the sizes still scale with
    // the destination's wh, except the ADC2 term of 2 * 128 * 64 = 16384 bytes taken from the
    // source dimensions.
    const img::dim src_d{128, 64};
    EXPECT_EQ(transform_polarization_img_to_XX_info(t(fourcc::BGR4, d), t(fourcc::P280, src_d))
                  .scratch_size,
              20 * wh);
    EXPECT_EQ(transform_polarization_img_to_XX_info(t(fourcc::BGR4, d), t(fourcc::P180, src_d))
                  .scratch_size,
              5 * wh);
    // P216 to BGR4 gets no function, matching its missing support info.
    EXPECT_EQ(
        transform_polarization_img_to_XX_info(t(fourcc::BGR4, d), t(fourcc::P216, src_d)).func,
        nullptr);
    EXPECT_EQ(transform_polarization_img_to_XX_info(t(fourcc::ADC2, d), t(fourcc::P2CP, src_d))
                  .scratch_size,
              2 * 128 * 64 + 24 * wh);
    EXPECT_EQ(transform_polarization_img_to_XX_info(t(fourcc::ADC1, d), t(fourcc::P280, src_d))
                  .scratch_size,
              12 * wh);
    // ADI2 from P116 has a path but needs zero bytes.
    EXPECT_EQ(transform_polarization_img_to_XX_info(t(fourcc::ADI2, d), t(fourcc::P116, src_d))
                  .scratch_size,
              0u);
}

// Counts run over the whole format table, so adding a mono, polarisation or Bayer code there
// changes these totals.
TEST(TransformTable, FormatPredicates) {
    int mono = 0;
    int pol = 0;
    int bayer = 0;
    for (const auto& info : img::detail::fourcc_table) {
        mono += img::is_mono_fcc(info.fcc);
        pol += img::is_polarization_cam_format(info.fcc);
        bayer += img::is_bayer_fcc(info.fcc);
    }
    EXPECT_EQ(mono, 10);
    EXPECT_EQ(pol, 8);
    EXPECT_EQ(bayer, 40);
    // PWL codes are not Bayer by this predicate and P180 is not mono, even though they have twins
    // and rows of their own.
    EXPECT_FALSE(img::is_bayer_fcc(fourcc::PWL1));
    EXPECT_FALSE(img::is_mono_fcc(fourcc::P180));
    EXPECT_TRUE(img::is_mono_fcc(fourcc::MONf));
    EXPECT_TRUE(img::is_bayer_fcc(fourcc::GRCp));
    EXPECT_FALSE(img::is_bayer_fcc(fourcc::none));
}

// A twin keeps the colour order and changes only depth: BA10 maps to GRBG at 8 bits and BA16 at 16
// bits.
TEST(TransformTable, ColourOrderTwins) {
    using namespace img_pipe::transform_helper;
    EXPECT_EQ(bayer8_twin(fourcc::BA10), fourcc::GRBG);
    EXPECT_EQ(bayer16_twin(fourcc::BA10), fourcc::BA16);
    EXPECT_EQ(bayer8_twin(fourcc::BGCp), fourcc::BA81);
    EXPECT_EQ(bayer16_twin(fourcc::BGCp), fourcc::BG16);
    EXPECT_EQ(bayer8_twin(fourcc::PWL2), fourcc::RGGB);
    EXPECT_EQ(bayer16_twin(fourcc::RGDP), fourcc::RG16);
    EXPECT_EQ(bayer8_twin(fourcc::GB12), fourcc::GBRG);
    EXPECT_EQ(bayer16_twin(fourcc::GBAp), fourcc::GB16);
}

// Every code of the table keeps its line-0 pattern in its 8- and 16-bit twins, whatever its
// depth or packing: the twins read the kernels' own pattern table.
TEST(TransformTable, TwinsKeepEveryCodesPattern) {
    using namespace img_pipe::transform_helper;
    using img_filter::transform::by_pattern_from_fourcc;
    // Every table entry, including the ones is_bayer_fcc rejects, must still produce 8- and 16-bit
    // Bayer twins with its own line-0 pattern.
    for (const auto& info : img::detail::fourcc_table) {
        const auto pattern = by_pattern_from_fourcc(info.fcc);
        const fourcc twin8 = bayer8_twin(info.fcc);
        const fourcc twin16 = bayer16_twin(info.fcc);
        EXPECT_TRUE(img::is_bayer8(twin8)) << info.name;
        EXPECT_TRUE(img::is_bayer16(twin16)) << info.name;
        EXPECT_EQ(by_pattern_from_fourcc(twin8), pattern) << info.name;
        EXPECT_EQ(by_pattern_from_fourcc(twin16), pattern) << info.name;
    }
}

TEST(TransformTable, ParameterRules) {
    using namespace img_pipe::transform_helper;
    // Values are scaled by 64 and clamped to -64..256: 1.40625 gives 90, -0.203125 gives -13, and
    // 5 (320) is clamped to 256 and -2 (-128) to -64.
    EXPECT_EQ(edge_matrix_value(5.f), 256);
    EXPECT_EQ(edge_matrix_value(-2.f), -64);
    EXPECT_EQ(edge_matrix_value(1.40625f), 90);
    EXPECT_EQ(edge_matrix_value(-0.203125f), -13);
    // Brightness is divided by 256 and held in 0..255/256, so -5 gives 0 and 400 gives 255/256.
    EXPECT_EQ(luma_brightness(-5), 0.f);
    EXPECT_EQ(luma_brightness(10), 10.f / 256.f);
    EXPECT_EQ(luma_brightness(400), 255.f / 256.f);
    // Contrast stops at -64/256 below and at 255/256 above: -100 gives -0.25 and 300 gives
    // 255/256.
    EXPECT_EQ(luma_contrast(-100), -0.25f);
    EXPECT_EQ(luma_contrast(-64), -64.f / 256.f);
    EXPECT_EQ(luma_contrast(300), 255.f / 256.f);

    // With white balance off, every gain comes back as 1 regardless of the values passed.
    const auto off = make_wb_request(img::whitebalance_params{false, 3.f, 3.f, 3.f, 3.f});
    EXPECT_FALSE(off.apply);
    EXPECT_EQ(off.r, 1.f);
    EXPECT_EQ(off.gb, 1.f);
    // With it on, gains are held within 0..4: the 5 comes back as 4 and the -1 as 0.
    const auto on = make_wb_request(img::whitebalance_params{true, 5.f, -1.f, 2.f, 4.f});
    EXPECT_TRUE(on.apply);
    EXPECT_EQ(on.r, 4.f);
    EXPECT_EQ(on.gr, 0.f);
    EXPECT_EQ(on.b, 2.f);
    EXPECT_EQ(on.gb, 4.f);
    // Only some formats take white balance: RGf0 and BG16 do, RAW1 and BA10 do not.
    EXPECT_TRUE(is_wb_format(fourcc::RGf0));
    EXPECT_TRUE(is_wb_format(fourcc::BG16));
    EXPECT_FALSE(is_wb_format(fourcc::RAW1));
    EXPECT_FALSE(is_wb_format(fourcc::BA10));
}

} // namespace
