// Unpacking 10- and 12-bit packed samples: listed byte groups, the bit rule, getters, partial
// last groups, and the vector kernels against the portable ones.

#include "img_filter/fmt_common/packed_samples.h"
#include "img_filter/unpack/fcc1x_packed.h"

#include "test_image.h"

#include "img/img_helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using img::fourcc;
using namespace img_filter::transform::fcc1x_packed;
using image = test_images::owned_image;

struct layout_case {
    // Whether the SSSE3 getter offers a 16-bit and an 8-bit kernel for this source. Checked
    // directly in one test and used to skip missing kernels in another.
    fourcc src;
    bool ssse3_16;
    bool ssse3_8;
};

const layout_case layout_cases[] = {
    {fourcc::Y10, true, false}, {fourcc::Y12, true, false},  {fourcc::Y10P, false, false},
    {fourcc::Y12P, true, true}, {fourcc::Y1DP, true, true},  {fourcc::Y10p, true, true},
    {fourcc::Y12p, true, true}, {fourcc::RG10, true, false}, {fourcc::GBAP, false, false},
    {fourcc::BGCP, true, true}, {fourcc::GRDP, true, true},  {fourcc::RGAp, true, true},
    {fourcc::GBCp, true, true},
};

// Converts a one-line source given as bytes with the portable getter.
template <typename T>
std::vector<T> convert_line(fourcc src_fcc, fourcc dst_fcc, const std::vector<uint8_t>& bytes,
                            int width) {
    image src(src_fcc, width, 1);
    // The given bytes must cover exactly one source line.
    EXPECT_EQ(src.bytes().size(), bytes.size());
    std::copy(bytes.begin(), bytes.end(), src.bytes().begin());
    image dst(dst_fcc, width, 1);
    // The sample type T picks the 16-bit or the 8-bit getter.
    auto fn = sizeof(T) == 2 ? get_transform_fcc10or12_packed_to_fcc16_c(dst.type(), src.type())
                             : get_transform_fcc10or12_packed_to_fcc8_c(dst.type(), src.type());
    EXPECT_NE(fn, nullptr);
    if (fn == nullptr) {
        return {};
    }
    fn(dst.desc(), src.desc());
    std::vector<T> out(width);
    for (int x = 0; x < width; ++x) {
        out[x] = dst.get<T>(x, 0);
    }
    return out;
}

TEST(Unpack, ListedByteGroups) {
    struct row {
        fourcc src;
        std::vector<uint8_t> bytes;
        int width;
        std::vector<uint16_t> out16;
        std::vector<uint8_t> out8;
    };
    // The 16-bit output left-aligns the sample and the 8-bit output keeps its top byte. Y12P
    // 0xAB,0xDC,0xEF gives 0xABC and 0xEFD. Y10P takes its low bits two at a time from 0xE4:
    // 0x12<<2|0 = 0x048 and 0x34<<2|1 = 0x0D1. Y12 0x0321 keeps 12 bits, giving 0x3210.
    const row rows[] = {
        {fourcc::Y12P, {0xAB, 0xDC, 0xEF}, 2, {0xABC0, 0xEFD0}, {0xAB, 0xEF}},
        {fourcc::Y1DP, {0xAB, 0xEF, 0xDC}, 2, {0xABC0, 0xEFD0}, {0xAB, 0xEF}},
        {fourcc::Y12p, {0xBC, 0xDA, 0xEF}, 2, {0xABC0, 0xEFD0}, {0xAB, 0xEF}},
        {fourcc::Y10P,
         {0x12, 0x34, 0x56, 0x78, 0xE4},
         4,
         {0x048 << 6, 0x0D1 << 6, 0x15A << 6, 0x1E3 << 6},
         {0x12, 0x34, 0x56, 0x78}},
        {fourcc::Y10, {0xFF, 0x03, 0x00, 0x00}, 2, {0xFFC0, 0}, {0xFF, 0}},
        {fourcc::Y12, {0xFF, 0xFF, 0x21, 0x03}, 2, {0xFFF0, 0x3210}, {0xFF, 0x32}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(img::fcc_to_string(r.src));
        EXPECT_EQ(convert_line<uint16_t>(r.src, fourcc::Y16, r.bytes, r.width), r.out16);
        EXPECT_EQ(convert_line<uint8_t>(r.src, fourcc::Y800, r.bytes, r.width), r.out8);
    }
}

TEST(Unpack, TenBitStreamMatchesBitRule) {
    // samples 0x001, 0x3FF, 0x155, 0x2AA packed as a 40-bit little-endian number
    const uint64_t v = 0x001ull | (0x3FFull << 10) | (0x155ull << 20) | (0x2AAull << 30);
    std::vector<uint8_t> bytes(5);
    for (int i = 0; i < 5; ++i) {
        bytes[i] = static_cast<uint8_t>(v >> (8 * i));
    }
    EXPECT_EQ(convert_line<uint16_t>(fourcc::Y10p, fourcc::Y16, bytes, 4),
              (std::vector<uint16_t>{0x001 << 6, 0x3FF << 6, 0x155 << 6, 0x2AA << 6}));
    EXPECT_EQ(convert_line<uint8_t>(fourcc::Y10p, fourcc::Y800, bytes, 4),
              (std::vector<uint8_t>{0x00, 0xFF, 0x55, 0xAA}));
    // The single-sample readers take an index: sample 1 of the 10-bit stream is 0x3FF, giving
    // 0xFF, and sample 1 of the 12-bit group is 0xEFD, giving 0xEF.
    EXPECT_EQ(img_filter::packed_samples::calc_fcc10_spacked_to_fcc8(bytes.data(), 1), 0xFF);
    EXPECT_EQ(img_filter::packed_samples::calc_fcc12_spacked_to_fcc8(
                  std::vector<uint8_t>{0xBC, 0xDA, 0xEF}.data(), 1),
              0xEF);
}

TEST(Unpack, ReadersAgreeWithKernels) {
    using namespace img_filter::packed_samples;
    image src(fourcc::Y12P, 6, 1);
    src.fill_random_bytes(7);
    image dst(fourcc::Y16, 6, 1);
    get_transform_fcc10or12_packed_to_fcc16_c(dst.type(), src.type())(dst.desc(), src.desc());
    for (int x = 0; x < 6; ++x) {
        // The reader of each sample index must agree with what the line kernel wrote at that x.
        EXPECT_EQ(calc_fcc12_packed_to_fcc16(src.line(0), x), dst.get<uint16_t>(x, 0));
    }
}

TEST(Unpack, GettersRefuseWhatTheyCannotServe) {
    // Builds a type from a format, width and height; the height defaults to 4.
    const auto t = [](fourcc f, int cx, int cy = 4) { return img::img_type{f, {cx, cy}, 0}; };
    // size mismatch
    EXPECT_EQ(get_transform_fcc10or12_packed_to_fcc16_c(t(fourcc::Y16, 8), t(fourcc::Y12P, 9)),
              nullptr);
    EXPECT_EQ(get_transform_fcc10or12_packed_to_fcc8_c(t(fourcc::Y800, 8, 3), t(fourcc::Y12P, 8)),
              nullptr);
    // wrong destination depth or unknown source
    EXPECT_EQ(get_transform_fcc10or12_packed_to_fcc16_c(t(fourcc::Y800, 8), t(fourcc::Y12P, 8)),
              nullptr);
    EXPECT_EQ(get_transform_fcc10or12_packed_to_fcc8_c(t(fourcc::Y800, 8), t(fourcc::Y16, 8)),
              nullptr);
    // vector: width below 8, no 10-bit MIPI kernels, 8-bit only for the packed and stream layouts
    EXPECT_EQ(get_transform_fcc10or12_packed_to_fcc16_ssse3(t(fourcc::Y16, 7), t(fourcc::Y12P, 7)),
              nullptr);
    EXPECT_NE(get_transform_fcc10or12_packed_to_fcc16_ssse3(t(fourcc::Y16, 8), t(fourcc::Y12P, 8)),
              nullptr);
    for (const auto& c : layout_cases) {
        SCOPED_TRACE(img::fcc_to_string(c.src));
        EXPECT_NE(get_transform_fcc10or12_packed_to_fcc16_c(t(fourcc::RG16, 8), t(c.src, 8)),
                  nullptr);
        EXPECT_NE(get_transform_fcc10or12_packed_to_fcc8_c(t(fourcc::RAW1, 8), t(c.src, 8)),
                  nullptr);
        EXPECT_EQ(get_transform_fcc10or12_packed_to_fcc16_ssse3(t(fourcc::RG16, 8), t(c.src, 8)) !=
                      nullptr,
                  c.ssse3_16);
        EXPECT_EQ(get_transform_fcc10or12_packed_to_fcc8_ssse3(t(fourcc::RGGB, 8), t(c.src, 8)) !=
                      nullptr,
                  c.ssse3_8);
    }
}

// Partial last groups: only the line's own samples are written, nothing past the line is read
// (the buffers are exact, so the sanitizer build catches any overrun).
TEST(Unpack, PartialGroupsStayInsideTheLine) {
    for (fourcc f : {fourcc::Y10P, fourcc::Y12P, fourcc::Y1DP, fourcc::Y10p, fourcc::Y12p}) {
        // Widths 1 to 7 cover every partial last group. The 8-bit result must equal the high byte
        // of the 16-bit one.
        for (int width = 1; width <= 7; ++width) {
            SCOPED_TRACE(img::fcc_to_string(f) + " width " + std::to_string(width));
            image src(f, width, 3);
            src.fill_random_bytes(width);
            image dst16(fourcc::Y16, width, 3);
            image dst8(fourcc::Y800, width, 3);
            get_transform_fcc10or12_packed_to_fcc16_c(dst16.type(), src.type())(dst16.desc(),
                                                                                src.desc());
            get_transform_fcc10or12_packed_to_fcc8_c(dst8.type(), src.type())(dst8.desc(),
                                                                              src.desc());
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < width; ++x) {
                    EXPECT_EQ(dst16.get<uint16_t>(x, y) >> 8, dst8.get<uint8_t>(x, y));
                }
            }
        }
    }
}

TEST(Unpack, VectorKernelsMatchPortableForWidths1To70) {
    for (const auto& c : layout_cases) {
        for (int width = 1; width <= 70; ++width) {
            SCOPED_TRACE(img::fcc_to_string(c.src) + " width " + std::to_string(width));
            image src(c.src, width, 3);
            // The seed mixes width and format, so each case sees different bytes.
            src.fill_random_bytes(static_cast<uint32_t>(width * 31 + static_cast<uint32_t>(c.src)));
            for (bool to16 : {true, false}) {
                image ref(to16 ? fourcc::Y16 : fourcc::Y800, width, 3);
                image vec(to16 ? fourcc::Y16 : fourcc::Y800, width, 3);
                auto fc = to16 ? get_transform_fcc10or12_packed_to_fcc16_c(ref.type(), src.type())
                               : get_transform_fcc10or12_packed_to_fcc8_c(ref.type(), src.type());
                auto fv =
                    to16 ? get_transform_fcc10or12_packed_to_fcc16_ssse3(vec.type(), src.type())
                         : get_transform_fcc10or12_packed_to_fcc8_ssse3(vec.type(), src.type());
                ASSERT_NE(fc, nullptr);
                // Layouts without an SSSE3 kernel for this depth are skipped; only offered kernels
                // are compared.
                if (fv == nullptr) {
                    continue;
                }
                fc(ref.desc(), src.desc());
                fv(vec.desc(), src.desc());
                // The whole images must match.
                EXPECT_TRUE(ref == vec);
            }
        }
    }
}

} // namespace
