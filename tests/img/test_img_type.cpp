// Tests of the pixel-format codes and their groups, the image records and the image copy and
// fill helpers.

#include "img/cpu_features.h"
#include "img/img_helper.h"
#include "img/img_type.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace {

using img::fourcc;

// The expected integers fix how the four characters pack into the 32-bit value, and the string
// form of make_fourcc must give the same enumerator as the named constant.
TEST(Fourcc, CodesAreCharactersInMemoryOrder) {
    EXPECT_EQ(img::to_uint(fourcc::Y800), 0x30303859u);
    EXPECT_EQ(img::to_uint(fourcc::BA81), 0x31384142u);
    EXPECT_EQ(img::make_fourcc("Y16 "), fourcc::Y16);
}

// Packed formats report their real depth of 10 or 12 bits, while formats stored in 16-bit words
// report 16. Unknown codes such as CY60 and ABCD report 0 bits, one plane and their own four
// characters as the name.
TEST(Fourcc, BitsPlanesAndNames) {
    struct row {
        const char* code;
        int bits;
        int planes;
        const char* name;
    };
    const row rows[] = {
        {"Y800", 8, 1, "Mono8"},
        {"Y10 ", 16, 1, "Mono10"},
        {"Y10P", 10, 1, "MONO10_MIPI_PACKED"},
        {"Y10p", 10, 1, "MONO10_PACKED"},
        {"Y12p", 12, 1, "MONO12_SPACKED"},
        {"I420", 12, 3, "I420"},
        {"YV12", 12, 3, "YV12"},
        {"NV12", 12, 2, "NV12"},
        {"YUfp", 96, 3, "YUV32 planar"},
        {"ADp2", 64, 4, "Polarization ADI Mono16 planar"},
        {"ADC2", 128, 1, "Polarization ADI RGB16"},
        {"RGB6", 64, 1, "BGRA64"},
        {"BA81", 8, 1, "BGGR8"},
        {"BA10", 16, 1, "GRBG10"},
        {"BGf0", 32, 1, "BGGRFloat"},
        {"GBAp", 10, 1, "GBRG10_SPACKED"},
        {"RGDP", 12, 1, "RGGB12_MIPI_PACKED"},
        {"CY60", 0, 1, "CY60"},
        {"ABCD", 0, 1, "ABCD"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.code);
        const auto fcc = img::make_fourcc(r.code[0], r.code[1], r.code[2], r.code[3]);
        EXPECT_EQ(img::get_bits_per_pixel(fcc), r.bits);
        EXPECT_EQ(img::get_plane_count(fcc), r.planes);
        EXPECT_EQ(img::fcc_to_string(fcc), r.name);
    }
    EXPECT_EQ(img::fcc_to_string(fourcc::none), "NULL");
    // A zero byte in the third position ends the name, so only the characters before it are
    // printed.
    EXPECT_EQ(img::fcc_to_string(static_cast<fourcc>(img::make_fourcc_value('A', 'B', 0, 'D'))),
              "AB");
}

// Every listed code against the named groups: each group holds exactly the codes whose
// listed name and bits say they belong to it, so a code added to or dropped from a group shows.
TEST(Fourcc, NamedGroupsHoldExactlyTheirCodes) {
    // True when the name starts with one of the four Bayer colour orders; PWL names fail here and
    // get their own rule below.
    const auto is_bayer_name = [](std::string_view name) {
        for (const std::string_view order : {"RGGB", "GRBG", "GBRG", "BGGR"}) {
            if (name.substr(0, 4) == order) {
                return true;
            }
        }
        return false;
    };
    // One group under test: its predicate, how many table entries it must accept, and a rule over
    // an entry's name and bits that says whether it belongs; a null rule sends the group to the
    // hand-written checks in the loop.
    struct group {
        const char* name;
        bool (*pred)(fourcc) noexcept;
        std::size_t count;
        bool (*expected)(std::string_view name, int bits);
    };
    // There are ten Bayer families of four orders each: the five packed families give 20 and all
    // ten give 40. The 16-bit word group is Mono10/12/16 plus the twelve Bayer 10, 12 and 16
    // entries stored in 16 bits, 15 in all.
    const group groups[] = {
        {"bayer8", img::is_bayer8, 4, [](std::string_view, int bits) { return bits == 8; }},
        {"bayer10", img::is_bayer10, 4,
         [](std::string_view n, int bits) { return bits == 16 && n.substr(4) == "10"; }},
        {"bayer12", img::is_bayer12, 4,
         [](std::string_view n, int bits) { return bits == 16 && n.substr(4) == "12"; }},
        {"bayer16", img::is_bayer16, 4,
         [](std::string_view n, int bits) { return bits == 16 && n.substr(4) == "16"; }},
        {"bayer_float", img::is_bayer_float, 4,
         [](std::string_view n, int) { return n.substr(4) == "Float"; }},
        {"bayer10_mipi_packed", img::is_bayer10_mipi_packed, 4,
         [](std::string_view n, int) { return n.substr(4) == "10_MIPI_PACKED"; }},
        {"bayer10_spacked", img::is_bayer10_spacked, 4,
         [](std::string_view n, int) { return n.substr(4) == "10_SPACKED"; }},
        {"bayer12_packed", img::is_bayer12_packed, 4,
         [](std::string_view n, int) { return n.substr(4) == "12_PACKED"; }},
        {"bayer12_mipi_packed", img::is_bayer12_mipi_packed, 4,
         [](std::string_view n, int) { return n.substr(4) == "12_MIPI_PACKED"; }},
        {"bayer12_spacked", img::is_bayer12_spacked, 4,
         [](std::string_view n, int) { return n.substr(4) == "12_SPACKED"; }},
        {"bayer_packed", img::is_bayer_packed, 20,
         [](std::string_view, int bits) { return bits == 10 || bits == 12; }},
        {"bayer (all)", img::is_bayer_fcc, 40, [](std::string_view, int) { return true; }},
        {"pwl_bayer", img::is_pwl_bayer, 3, nullptr},
        {"16-bit word samples", img::has_16bit_word_samples, 15, nullptr},
    };
    // Every table entry is tested against every group, so both a missing member and an extra one
    // fail, with group and entry names in the trace.
    for (const auto& g : groups) {
        SCOPED_TRACE(g.name);
        std::size_t members = 0;
        for (const auto& info : img::detail::fourcc_table) {
            SCOPED_TRACE(std::string(info.name));
            const bool in = g.pred(info.fcc);
            members += in ? 1 : 0;
            if (g.expected != nullptr) {
                // is_bayer_name runs first, so the rule's substr(4) only sees names of at least
                // four characters; in the other order a shorter name would throw
                // std::out_of_range.
                EXPECT_EQ(in,
                          is_bayer_name(info.name) && g.expected(info.name, info.bits_per_pixel));
            } else if (std::string_view(g.name) == "pwl_bayer") {
                EXPECT_EQ(in, info.name.substr(0, 3) == "PWL");
            } else {
                // The words group takes the three mono formats by name and every Bayer entry
                // listed at 16 bits, which leaves out the packed and float Bayer families.
                const bool mono_word =
                    info.name == "Mono10" || info.name == "Mono12" || info.name == "Mono16";
                const bool bayer_word = is_bayer_name(info.name) && info.bits_per_pixel == 16;
                EXPECT_EQ(in, mono_word || bayer_word);
            }
        }
        // The total catches a table that lost an entry even when every per-entry check passes.
        EXPECT_EQ(members, g.count);
        EXPECT_FALSE(g.pred(fourcc::none));
        EXPECT_FALSE(g.pred(fourcc::CY60));
    }
}

TEST(ImgType, BufferLengths) {
    struct row {
        fourcc fcc;
        img::dim d;
        std::uint32_t length;
    };
    // Y10P at 3x2 packs 3 x 10 = 30 bits into floor(30 / 8) = 3 bytes a line, 6 in all; BGR3 at
    // 641x3 is 641 x 3 x 3 = 5769 with no line padding. I420 at 641x481 pads the luma pitch to 644
    // over 482 lines, then adds two chroma planes of pitch ceil(641 / 2) = 321 padded to 324, each
    // 241 lines.
    const row rows[] = {
        {fourcc::Y800, {640, 480}, 307200},
        {fourcc::Y10P, {100, 10}, 1250},
        {fourcc::Y10P, {3, 2}, 6}, // floor(30 / 8) bytes per line
        {fourcc::RGB6, {100, 10}, 8000},
        {fourcc::BGR3, {641, 3}, 5769},
        {fourcc::YV12, {640, 480}, 460800},
        // Planar YUV as GStreamer lays it out: pitches padded to 4, chroma of ceil(h / 2) lines.
        {fourcc::I420, {641, 481}, 644 * 482 + 2 * 324 * 241},
        {fourcc::YV12, {3, 3}, 4 * 4 + 2 * 4 * 2},
        {fourcc::YV12, {6, 2}, 8 * 2 + 2 * 4 * 1},
        {fourcc::NV12, {3, 3}, 4 * 4 + 4 * 2},
        {fourcc::YU8p, {10, 10}, 300},
        {fourcc::YUGp, {10, 10}, 600},
        {fourcc::YUfp, {10, 10}, 1200},
        {fourcc::ADp1, {10, 10}, 400},
        {fourcc::ADp2, {10, 10}, 800},
        {fourcc::CY60, {10, 10}, 0},
        {fourcc::Y800, {-1, 10}, 0},
    };
    // Zero-bit codes such as CY60 and a negative width both give a length of 0.
    for (const auto& r : rows) {
        SCOPED_TRACE(img::fcc_to_string(r.fcc));
        EXPECT_EQ(img::calc_img_size(r.fcc, r.d), r.length);
    }
}

TEST(ImgType, OversizeTypesAreRefusedNotWrapped) {
    // 65536 x 65536 x 4 bytes does not fit 32 bits; in 32-bit arithmetic it would wrap to 0 or
    // a small number.
    EXPECT_EQ(img::calc_img_size_64(fourcc::BGR4, {65536, 65536}), 17179869184ull);
    // The 32-bit size reports 0 where the 64-bit size does not fit, rather than the wrapped value.
    EXPECT_EQ(img::calc_img_size(fourcc::BGR4, {65536, 65536}), 0u);
    EXPECT_FALSE(img::fits_img_type(fourcc::BGR4, {65536, 65536}));
    // 20000 x 20000 pixels of 12 bytes is 4.8e9 bytes, past the 32-bit range.
    EXPECT_EQ(img::calc_img_size(fourcc::YUfp, {20000, 20000}), 0u);
    // 65535 x 65535 = 4294836225 still fits, so the limit is the 32-bit range and not a dimension
    // cap.
    EXPECT_EQ(img::calc_img_size(fourcc::Y800, {65535, 65535}), 65535u * 65535u);
    // A type too large to size yields a null first plane even though the memory pointer is
    // non-null.
    const auto desc = img::make_img_desc_from_linear_memory(
        img::make_img_type(fourcc::BGR4, {65536, 65536}), reinterpret_cast<void*>(0x1000));
    EXPECT_EQ(desc.planes[0].data, nullptr);
}

TEST(ImgDescriptor, LinearMemoryPlaneLayout) {
    struct row {
        fourcc fcc;
        img::dim d;
        std::vector<std::int32_t> pitches;
        std::vector<std::int64_t> offsets;
    };
    // YV12 640x480 has 640 x 480 = 307200 luma bytes, then 320 x 240 = 76800 for the first chroma
    // plane, giving 384000. Packed and 16-bit planar formats keep unpadded pitches, such as 10 for
    // YUGp at width 5.
    const row rows[] = {
        {fourcc::YV12, {640, 480}, {640, 320, 320}, {0, 307200, 384000}},
        {fourcc::YV12, {641, 481}, {644, 324, 324}, {0, 644 * 482, 644 * 482 + 324 * 241}},
        {fourcc::I420, {3, 3}, {4, 4, 4}, {0, 16, 24}},
        {fourcc::NV12, {6, 3}, {8, 8}, {0, 32}},
        {fourcc::NV12, {640, 480}, {640, 640}, {0, 307200}},
        {fourcc::YUGp, {5, 3}, {10, 10, 10}, {0, 30, 60}},
        {fourcc::ADp1, {5, 3}, {5, 5, 5, 5}, {0, 15, 30, 45}},
        {fourcc::Y10P, {100, 10}, {125}, {0}},
        {fourcc::RGB6, {100, 10}, {800}, {0}},
        {fourcc::CY60, {100, 10}, {0}, {0}},
    };
    std::vector<std::uint8_t> memory(1 << 20);
    for (const auto& r : rows) {
        SCOPED_TRACE(img::fcc_to_string(r.fcc));
        const auto type = img::make_img_type(r.fcc, r.d);
        const auto desc = img::make_img_desc_from_linear_memory(type, memory.data());
        EXPECT_EQ(desc.get_type(), type);
        EXPECT_EQ(desc.flags, 0u);
        // Planes past the format's plane count must stay value-initialised.
        for (std::size_t i = 0; i < 4; ++i) {
            if (i < r.pitches.size()) {
                EXPECT_EQ(desc.planes[i].pitch, r.pitches[i]) << "plane " << i;
                EXPECT_EQ(desc.planes[i].data - memory.data(), r.offsets[i]) << "plane " << i;
            } else {
                EXPECT_EQ(desc.planes[i], img::img_plane{}) << "plane " << i;
            }
        }
    }
}

// Byte i holds (i * 7 + 3) mod 256; 7 is odd, so any 256 consecutive bytes are distinct and a copy
// shifted by anything but a multiple of 256 fails a compare.
std::vector<std::uint8_t> pattern(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    return v;
}

TEST(MemcpyImage, PlanarCopyStaysInsideEachPlane) {
    const auto type = img::make_img_type(fourcc::YV12, {64, 480});
    auto src_mem = pattern(type.buffer_length);
    // Destination planes with wider pitches, each plane in its own buffer with a guard tail.
    std::vector<std::uint8_t> y(80 * 480 + 16, 0xEE), v(40 * 240 + 16, 0xEE),
        u(40 * 240 + 16, 0xEE);
    img::img_descriptor dst{type};
    // Destination planes follow the source order of luma and then the two chroma planes, with
    // pitches 80 and 40 against the source's 64 and 32.
    dst.planes = {{{y.data(), 80}, {v.data(), 40}, {u.data(), 40}, {}}};
    const auto src = img::make_img_desc_from_linear_memory(type, src_mem.data());
    img::memcpy_image(dst, src);
    for (int line = 0; line < 480; ++line) {
        ASSERT_EQ(0, std::memcmp(y.data() + line * 80, src_mem.data() + line * 64, 64)) << line;
    }
    for (int line = 0; line < 240; ++line) {
        ASSERT_EQ(0, std::memcmp(v.data() + line * 40, src.planes[1].data + line * 32, 32)) << line;
        ASSERT_EQ(0, std::memcmp(u.data() + line * 40, src.planes[2].data + line * 32, 32)) << line;
    }
    // Byte 32 of the last chroma line is in the 8-byte pitch padding, and byte 40 x 240 is the
    // first byte of the 16-byte guard tail.
    EXPECT_EQ(v[40 * 239 + 32], 0xEE); // pitch padding untouched
    EXPECT_EQ(v[40 * 240], 0xEE);      // nothing beyond 240 chroma lines
    EXPECT_EQ(u[40 * 240], 0xEE);
}

TEST(MemcpyImage, MismatchedImagesAreNotCopied) {
    auto a = pattern(100);
    std::vector<std::uint8_t> b(100, 0);
    const auto src =
        img::make_img_desc_from_linear_memory(img::make_img_type(fourcc::Y800, {10, 10}), a.data());
    // Each destination differs from the 10x10 Y800 source in exactly one of height, width or code.
    for (const auto& other :
         {img::make_img_type(fourcc::Y800, {10, 9}), img::make_img_type(fourcc::Y800, {9, 10}),
          img::make_img_type(fourcc::RAW1, {10, 10})}) {
        img::memcpy_image(img::make_img_desc_from_linear_memory(other, b.data()), src);
        // The bytes are unsigned, so a sum of 0 means every destination byte is still zero.
        EXPECT_EQ(std::accumulate(b.begin(), b.end(), 0), 0);
    }
}

// With zero pitches the copy falls back to the smaller of the two buffer_length values, here
// min(40, 50) = 40 bytes.
TEST(MemcpyImage, ZeroPitchesCopyTheSmallerBufferLength) {
    auto a = pattern(64);
    std::vector<std::uint8_t> b(64, 0);
    img::img_descriptor src{img::make_img_type(fourcc::CY60, {10, 10})};
    src.buffer_length = 40;
    src.planes[0] = {a.data(), 0};
    img::img_descriptor dst = src;
    dst.buffer_length = 50;
    dst.planes[0] = {b.data(), 0};
    img::memcpy_image(dst, src);
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), 40));
    // a[40] is (40 x 7 + 3) mod 256 = 27, so a 41st copied byte would make b[40] non-zero.
    EXPECT_EQ(b[40], 0);
}

TEST(MemcpyImage, BottomUpSourceIsWalkedUpward) {
    auto a = pattern(12); // 3 lines of 4 bytes
    std::vector<std::uint8_t> b(12, 0);
    const auto type = img::make_img_type(fourcc::Y800, {4, 3});
    img::img_descriptor src{type};
    src.planes[0] = {a.data() + 8, -4}; // line 0 is the last in memory
    img::memcpy_image(img::make_img_desc_from_linear_memory(type, b.data()), src);
    EXPECT_EQ(0, std::memcmp(b.data(), a.data() + 8, 4));
    EXPECT_EQ(0, std::memcmp(b.data() + 8, a.data(), 4));
}

TEST(MemcpyImage, PlaneCopyWithNegativeLinesFlips) {
    auto a = pattern(9);
    std::vector<std::uint8_t> b(9, 0);
    img::memcpy_image(img::img_plane{b.data(), 3}, img::img_plane{a.data(), 3}, -3, 3);
    EXPECT_EQ(0, std::memcmp(b.data() + 6, a.data(), 3)); // source line 0 -> destination line 2
    EXPECT_EQ(0, std::memcmp(b.data() + 3, a.data() + 3, 3));
    EXPECT_EQ(0, std::memcmp(b.data(), a.data() + 6, 3));
}

TEST(MemcpyImage, RawLineCopyWithFlip) {
    auto a = pattern(12);
    std::vector<std::uint8_t> b(16, 0);
    // After the two pointer and pitch pairs come bytes per line and line count, as the zero-line
    // call below shows, then the flip flag: 3 bytes of 3 lines at pitch 4.
    img::memcpy_image(b.data(), 4, a.data(), 4, 3, 3, true);
    EXPECT_EQ(0, std::memcmp(b.data(), a.data() + 8, 3));
    EXPECT_EQ(0, std::memcmp(b.data() + 8, a.data(), 3));
    EXPECT_EQ(b[3], 0);                                      // bytes per line respected
    img::memcpy_image(b.data(), 4, a.data(), 4, 4, 0, true); // no lines: nothing
}

TEST(FillImage, FillsLinesOnly) {
    std::vector<std::uint8_t> m(3 * 8, 0);
    img::img_descriptor d{img::make_img_type(fourcc::Y800, {5, 3})};
    // Pitch 8 against width 5 leaves bytes 5 to 7 of each line as padding the fill must skip.
    d.planes[0] = {m.data(), 8};
    img::fill_image(d, 0x5A);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(m[y * 8 + x], x < 5 ? 0x5A : 0) << x << "," << y;
        }
    }
}

TEST(FillImage, PlanarFillCoversEachPlaneExactly) {
    const auto type = img::make_img_type(fourcc::YV12, {8, 4});
    std::vector<std::uint8_t> m(type.buffer_length + 4, 0);
    img::fill_image(img::make_img_desc_from_linear_memory(type, m.data()), 1);
    // Each written byte adds 1, so the sum counts the written bytes: 32 luma plus two 4 x 2 chroma
    // planes, 48.
    EXPECT_EQ(std::accumulate(m.begin(), m.end(), 0), static_cast<int>(type.buffer_length));
}

TEST(SafeView, Rules) {
    std::vector<std::uint8_t> m(100 * 100);
    const auto image = img::make_img_desc_from_linear_memory(
        img::make_img_type(fourcc::Y800, {100, 100}), m.data());
    const auto v = img::make_safe_img_view(image, {120, 130, 90, 90});
    EXPECT_EQ(v.dim, (img::dim{10, 10}));
    EXPECT_EQ(v.planes[0].data, m.data() + 90 * 100 + 90);
    EXPECT_EQ(v.planes[0].pitch, 100);
    EXPECT_EQ(v.buffer_length, 100u);
    // A rect wholly outside the image, or empty after clipping, gives back the whole image.
    EXPECT_EQ(img::make_safe_img_view(image, {200, 0, 300, 10}), image);
    EXPECT_EQ(img::make_safe_img_view(image, {5, 5, 5, 50}), image); // empty after clipping

    std::vector<std::uint8_t> yv(img::calc_img_size(fourcc::YV12, {64, 64}));
    const auto planar = img::make_img_desc_from_linear_memory(
        img::make_img_type(fourcc::YV12, {64, 64}), yv.data());
    // A YV12 image is returned whole for this rect.
    EXPECT_EQ(img::make_safe_img_view(planar, {1, 1, 10, 10}), planar);

    std::vector<std::uint8_t> packed(125 * 4);
    const auto p10 = img::make_img_desc_from_linear_memory(
        img::make_img_type(fourcc::RGB6, {10, 4}), packed.data());
    EXPECT_EQ(img::make_safe_img_view(p10, {2, 1, 4, 3}).planes[0].data, packed.data() + 80 + 16);
}

TEST(ClipRegion, Rules) {
    const img::dim image{640, 480};
    // The arguments are the region, an offset subtracted from it, a factor it is divided by and
    // the image size; an empty region, or one covering the whole image, gives the empty rect.
    EXPECT_EQ(img::clip_to_img_desc_region({}, {}, {1, 1}, image), img::rect{});
    EXPECT_EQ(img::clip_to_img_desc_region({0, 0, 640, 480}, {}, {1, 1}, image), img::rect{});
    // (300 - 100) / 2 = 100 and (200 - 100) / 2 = 50.
    EXPECT_EQ(img::clip_to_img_desc_region({100, 100, 300, 200}, {100, 100}, {2, 2}, image),
              (img::rect{0, 0, 100, 50}));
    // A zero factor leaves the region undivided, and reversed corners come back ordered.
    EXPECT_EQ(img::clip_to_img_desc_region({300, 200, 100, 100}, {0, 0}, {0, 0}, image),
              (img::rect{100, 100, 300, 200}));
    // A region lying wholly before the offset leaves nothing and clips to empty.
    EXPECT_EQ(img::clip_to_img_desc_region({10, 10, 50, 50}, {100, 100}, {1, 1}, image),
              img::rect{});
    EXPECT_EQ(img::clip_to_img_desc_region({600, 400, 900, 900}, {}, {1, 1}, image),
              (img::rect{600, 400, 640, 480}));
}

TEST(FlipVertical, PlanesPointAtTheirLastLine) {
    const auto type = img::make_img_type(fourcc::YV12, {8, 6});
    std::vector<std::uint8_t> m(type.buffer_length);
    const auto d = img::make_img_desc_from_linear_memory(type, m.data());
    const auto f = img::flip_vertical(d);
    // Each plane starts at its last line and steps back by its pitch: luma has 6 lines of 8 bytes,
    // so 5 x 8 bytes in, and chroma has 3 lines of 4 bytes, so 2 x 4.
    EXPECT_EQ(f.planes[0].data, d.planes[0].data + 5 * 8);
    EXPECT_EQ(f.planes[0].pitch, -8);
    EXPECT_EQ(f.planes[1].data, d.planes[1].data + 2 * 4);
    EXPECT_EQ(f.planes[2].pitch, -4);
    EXPECT_EQ(f.planes[3], img::img_plane{});
}

TEST(CpuFeatures, NamesAndInvariants) {
    EXPECT_EQ(img_lib::cpu::to_string(0), "Unspecified");
    EXPECT_EQ(img_lib::cpu::to_string(0x8), "Unspecified");
    EXPECT_EQ(img_lib::cpu::to_string(0x33), "AVX2");
    EXPECT_EQ(img_lib::cpu::to_string(0x1), "C");
    EXPECT_EQ(img_lib::cpu::to_string(0x7), "SSE4.1");
    EXPECT_EQ(img_lib::cpu::to_string(0x3), "SSSE3");
    EXPECT_EQ(img_lib::cpu::to_string(0x111), "avx512f");
    // The cached feature set must equal a fresh detection.
    const auto f = img_lib::cpu::get_features();
    EXPECT_EQ(f, img_lib::cpu::get_features_uncached());
    // The base bit is set on every machine, and bit 0x80 on none.
    EXPECT_TRUE(f & img::cpu::cpu_base);
    EXPECT_FALSE(f & 0x80u);
    if (!(f & img::cpu::cpu_avx)) {
        // Without the AVX bit, no bit above the low four may be set.
        EXPECT_LE(f, 0xFu);
    }
    // The AVX2 bit must agree with the compiler's own runtime check.
    EXPECT_EQ(static_cast<bool>(f & img::cpu::cpu_avx2),
              static_cast<bool>(__builtin_cpu_supports("avx2")));
}

} // namespace
