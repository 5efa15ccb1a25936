// Still-image decoding: each format into four channels, and the files that once crashed, hung
// or overflowed a decoder.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fifo_guard.h"
#include "imagedecode/image_decode.h"
#include "temp_folder.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

using imagedecode::decode_file;
using imagedecode::decode_memory;
using imagedecode::decode_result;
using imagedecode::failure;
namespace fs = std::filesystem;
using bytes_t = std::vector<std::uint8_t>;

namespace {

// Files that broke a decoder once; they live with the still-image fuzz target's findings.
fs::path finding(const std::string& name) {
    // The build must define CALIQO_SOURCE_DIR as a path string; the finding files are read from
    // the source tree at run time.
    return fs::path(CALIQO_SOURCE_DIR) / "fuzz" / "crashes" / "still_image" / name;
}

// Copies a text header into a byte vector so that image data can be appended to it.
bytes_t text_bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

void append_to(std::vector<std::uint8_t>* out, void* data, int size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

// Callback for the stb *_to_func writers. The context is the bytes_t the encoder fills, so each
// encoded image stays in memory and nothing is written to disk.
void write_to(void* context, void* data, int size) {
    append_to(static_cast<bytes_t*>(context), data, size);
}

// The 3 x 2 RGB picture whose pixel i holds red 10*i, green 10*i+1, blue 10*i+2.
bytes_t rgb_3x2() {
    // For i from 0 to 5 the channels are 10i, 10i+1 and 10i+2, so pixel 5 is 50, 51, 52, which
    // fits in a byte.
    bytes_t rgb;
    for (std::uint8_t i = 0; i < 6; ++i) {
        rgb.insert(rgb.end(),
                   {std::uint8_t(10 * i), std::uint8_t(10 * i + 1), std::uint8_t(10 * i + 2)});
    }
    return rgb;
}

// The result must hold four bytes per pixel, so 3 x 2 pixels give 24 bytes. The first three of
// each group are the source RGB, and the fourth is an opaque 255 added because the source has no
// alpha.
void expect_rgb_3x2(const decode_result& r) {
    ASSERT_TRUE(r.ok()) << r.reason;
    ASSERT_EQ(r.image.width, 3u);
    ASSERT_EQ(r.image.height, 2u);
    ASSERT_EQ(r.image.pixels.size(), 24u);
    for (std::uint8_t i = 0; i < 6; ++i) {
        EXPECT_EQ(r.image.pixels[4 * i + 0], 10 * i) << int(i);
        EXPECT_EQ(r.image.pixels[4 * i + 1], 10 * i + 1) << int(i);
        EXPECT_EQ(r.image.pixels[4 * i + 2], 10 * i + 2) << int(i);
        EXPECT_EQ(r.image.pixels[4 * i + 3], 255) << int(i);
    }
}

} // namespace

// PNG, BMP, run-length TGA and a hand-built binary PPM with a comment line all carry the same
// picture, and each must decode to exactly the source pixels. The PNG writer's last argument, 9,
// is the row stride of 3 pixels times 3 bytes. stbi_write_tga_with_rle is an stb global and stays
// set for the rest of the process.
TEST(ImageDecode, LosslessFormatsGiveTheExactPixels) {
    const auto rgb = rgb_3x2();
    bytes_t png, bmp, tga;
    ASSERT_NE(stbi_write_png_to_func(write_to, &png, 3, 2, 3, rgb.data(), 9), 0);
    ASSERT_NE(stbi_write_bmp_to_func(write_to, &bmp, 3, 2, 3, rgb.data()), 0);
    stbi_write_tga_with_rle = 1;
    ASSERT_NE(stbi_write_tga_to_func(write_to, &tga, 3, 2, 3, rgb.data()), 0);
    bytes_t ppm = text_bytes("P6\n# comment\n3 2\n255\n");
    ppm.insert(ppm.end(), rgb.begin(), rgb.end());
    for (const auto* file : {&png, &bmp, &tga, &ppm}) {
        SCOPED_TRACE(file == &png ? "png" : file == &bmp ? "bmp" : file == &tga ? "tga" : "ppm");
        expect_rgb_3x2(decode_memory(*file));
    }
}

// Each gray value is copied into red, green and blue, and its alpha is kept. For example, gray 17
// with alpha 128 becomes 17, 17, 17, 128.
TEST(ImageDecode, GrayAndAlphaBecomeFourChannels) {
    bytes_t png;
    const bytes_t gray_alpha = {0, 255, 17, 128, 34, 0, 51, 10};
    ASSERT_NE(stbi_write_png_to_func(write_to, &png, 4, 1, 2, gray_alpha.data(), 8), 0);
    const auto r = decode_memory(png);
    ASSERT_TRUE(r.ok()) << r.reason;
    EXPECT_EQ(r.image.pixels,
              (bytes_t{0, 0, 0, 255, 17, 17, 17, 128, 34, 34, 34, 0, 51, 51, 51, 10}));
}

// JPEG is lossy, so the uniform picture is checked at one pixel within 4 of the source. Index 37
// is row 2, column 5 of the 16-wide image. Alpha must still be exactly 255.
TEST(ImageDecode, JpegDecodesCloseToItsSource) {
    const int w = 16, h = 8;
    bytes_t rgb(static_cast<std::size_t>(w) * h * 3, 0);
    for (int i = 0; i < w * h; ++i) {
        rgb[3 * i + 0] = 200;
        rgb[3 * i + 1] = 100;
        rgb[3 * i + 2] = 50;
    }
    bytes_t jpg;
    ASSERT_NE(stbi_write_jpg_to_func(write_to, &jpg, w, h, 3, rgb.data(), 95), 0);
    const auto r = decode_memory(jpg);
    ASSERT_TRUE(r.ok()) << r.reason;
    ASSERT_EQ(r.image.width, 16u);
    ASSERT_EQ(r.image.height, 8u);
    EXPECT_NEAR(r.image.pixels[4 * 37 + 0], 200, 4);
    EXPECT_NEAR(r.image.pixels[4 * 37 + 1], 100, 4);
    EXPECT_NEAR(r.image.pixels[4 * 37 + 2], 50, 4);
    EXPECT_EQ(r.image.pixels[4 * 37 + 3], 255);
}

// Any valid 16-bit PGM or PPM used to read past the decoded buffer.
TEST(ImageDecode, SixteenBitPnmScalesToEightBits) {
    // Each 16-bit sample comes out as a single 8-bit value repeated in red, green and blue, with
    // alpha 255.
    const auto gray = decode_file(finding("img_pgm16_2x2.pgm"));
    ASSERT_TRUE(gray.ok()) << gray.reason;
    ASSERT_EQ(gray.image.width, 2u);
    ASSERT_EQ(gray.image.height, 2u);
    // Samples 0x0001, 0x0203, 0x0405, 0x0607 of 65535.
    EXPECT_EQ(gray.image.pixels, (bytes_t{0, 0, 0, 255, 2, 2, 2, 255, 4, 4, 4, 255, 6, 6, 6, 255}));

    const auto colour = decode_file(finding("ppm16_3x3.ppm"));
    ASSERT_TRUE(colour.ok()) << colour.reason;
    EXPECT_EQ(colour.image.width, 3u);
    EXPECT_EQ(colour.image.pixels.size(), 36u);

    // A large one (the size that crashed a normal build), values at full scale.
    std::string header = "P5\n640 480\n65535\n";
    bytes_t big = text_bytes(header);
    big.resize(header.size() + 640 * 480 * 2, 0xff);
    const auto r = decode_memory(big);
    ASSERT_TRUE(r.ok()) << r.reason;
    EXPECT_EQ(r.image.pixels.size(), 640u * 480u * 4u);
    EXPECT_EQ(r.image.pixels.back(), 255);
    EXPECT_EQ(r.image.pixels[640 * 480 * 4 - 2], 255);
}

TEST(ImageDecode, PnmMaxvalScalesSamples) {
    // The header declares a 2 x 1 gray image whose largest sample is 15, so 15 scales to 255.
    bytes_t pgm = text_bytes("P5 2 1 15\n");
    pgm.insert(pgm.end(), {15, 20}); // 20 is above maxval: full scale
    const auto r = decode_memory(pgm);
    ASSERT_TRUE(r.ok()) << r.reason;
    EXPECT_EQ(r.image.pixels, (bytes_t{255, 255, 255, 255, 255, 255, 255, 255}));
}

// Each file must come back (no hang, no memory error) with the failure it shows.
TEST(ImageDecode, FilesThatBrokeTheDecoderAreRefused) {
    // Each finding is read through decode_file and must yield exactly the listed failure with an
    // empty pixel buffer.
    struct row {
        const char* file;
        failure expected;
    };
    for (const row& c : {row{"img_jpeg_truncated_7B.jpg", failure::truncated},
                         row{"img_jpeg_huffman_idx257.jpg", failure::undecodable},
                         row{"bmp_height_intmin.bmp", failure::undecodable},
                         row{"pgm_dim_overflow.pgm", failure::undecodable}}) {
        SCOPED_TRACE(c.file);
        const auto r = decode_file(finding(c.file));
        EXPECT_EQ(r.error, c.expected) << r.reason;
        EXPECT_TRUE(r.image.pixels.empty());
    }
}

TEST(ImageDecode, CutFilesAreReportedTruncated) {
    // A fixed-seed linear congruential generator fills the 40 x 30 picture with noise so that
    // compression leaves plenty of bytes to cut. Every format cut to 5, 30, 60 or 99 percent must
    // report truncated, not undecodable and not success.
    const int w = 40, h = 30;
    bytes_t rgb(static_cast<std::size_t>(w) * h * 3);
    std::uint32_t state = 12345;
    for (auto& b : rgb) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    bytes_t png, jpg, bmp;
    ASSERT_NE(stbi_write_png_to_func(write_to, &png, w, h, 3, rgb.data(), w * 3), 0);
    ASSERT_NE(stbi_write_jpg_to_func(write_to, &jpg, w, h, 3, rgb.data(), 95), 0);
    ASSERT_NE(stbi_write_bmp_to_func(write_to, &bmp, w, h, 3, rgb.data()), 0);
    bytes_t ppm = text_bytes("P6 40 30 255\n");
    ppm.insert(ppm.end(), rgb.begin(), rgb.end());
    for (const auto* full : {&png, &jpg, &bmp, &ppm}) {
        for (std::size_t keep : {5u, 30u, 60u, 99u}) {
            SCOPED_TRACE(std::to_string(full->size()) + " bytes cut to " + std::to_string(keep) +
                         "%");
            // The cut length rounds down. The PPM has a 13-byte header plus 3600 pixel bytes, 3613
            // in all, so 99 percent keeps 3576 bytes.
            const bytes_t cut(full->begin(), full->begin() + static_cast<std::ptrdiff_t>(
                                                                 full->size() * keep / 100));
            EXPECT_EQ(decode_memory(cut).error, failure::truncated);
        }
    }
}

TEST(ImageDecode, PictureBeyondTheLimitIsRefusedBeforeDecoding) {
    // A PNG header announcing 100000 x 100000 pixels with no data behind it but IEND.
    bytes_t png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0,   0, 0,    13,
                   'I',  'H', 'D', 'R', 0,    1,    0x86, 0xa0, 0,   1, 0x86, 0xa0,
                   8,    2,   0,   0,   0,    0,    0,    0,    0,   0, 0,    0,
                   0,    'I', 'E', 'N', 'D',  0xae, 0x42, 0x60, 0x82};
    // The size is refused from the header alone, and the reason text gives the announced width and
    // height.
    const auto r = decode_memory(png);
    EXPECT_EQ(r.error, failure::too_large);
    EXPECT_EQ(r.reason, "100000x100000");

    // A 3 x 2 gray PGM has 6 pixels. It passes the default limits but is refused with max_pixels
    // at 5, because the check counts width times height.
    bytes_t pgm = text_bytes("P5 3 2 255\n");
    pgm.resize(pgm.size() + 6, 7);
    EXPECT_TRUE(decode_memory(pgm).ok());
    EXPECT_EQ(decode_memory(pgm, {.max_pixels = 5}).error, failure::too_large);
}

// A missing path gives not_found with its own text. A directory gives not_a_file, and an empty
// file has a separate message.
TEST(ImageDecode, FileFailuresAndTheirTexts) {
    TempFolder dir;
    const fs::path missing = dir.path() / "missing.png";
    const auto r = decode_file(missing);
    EXPECT_EQ(r.error, failure::not_found);
    EXPECT_EQ(imagedecode::error_text(r, missing),
              "File does not exist. (\"" + missing.string() + "\")");

    EXPECT_EQ(decode_file(dir.path()).error, failure::not_a_file);
    const fs::path empty = dir.path() / "empty.png";
    // Creates a zero-byte file.
    std::ofstream(empty).close();
    const auto e = decode_file(empty);
    EXPECT_EQ(imagedecode::error_text(e, empty), "Image file \"" + empty.string() + "\" is empty.");
    // Plain text matches no image format, so it is undecodable; rfind from position 0 checks that
    // the message starts with the fixed prefix.
    const auto text = decode_memory(text_bytes("This is not a picture.\n"));
    EXPECT_EQ(text.error, failure::undecodable);
    EXPECT_EQ(
        imagedecode::error_text(text, "t.png").rfind("Cannot decode image file \"t.png\": ", 0),
        0u);
}

// A still image named as a device is read only when it is a regular file (links followed): a
// FIFO would block the reader in open(), /dev/zero would be read without end.
TEST(ImageDecode, OnlyRegularFilesAreRead) {
    // The picture, the FIFO and the links all sit in one temporary folder.
    TempFolder dir;
    const fs::path fifo = dir.path() / "picture.png";
    ASSERT_TRUE(make_fifo(fifo));
    const fs::path picture = dir.path() / "real.png";
    const std::uint8_t pixels[2 * 2 * 3] = {};
    ASSERT_TRUE(stbi_write_png(picture.c_str(), 2, 2, 3, pixels, 6));
    fs::create_symlink(fifo, dir.path() / "link to a fifo.png");
    fs::create_symlink(picture, dir.path() / "link to a picture.png");
    const struct {
        fs::path path;
        failure expected;
    } cases[] = {
        {fifo, failure::not_a_file},
        {dir.path() / "link to a fifo.png", failure::not_a_file},
        {"/dev/zero", failure::not_a_file},
        {dir.path(), failure::not_a_file},
        {dir.path() / "link to a picture.png", failure::none},
    };
    for (const auto& c : cases) {
        decode_result result;
        // returns_without_waiting_for_a_writer reports whether the call came back while nothing
        // writes to the FIFO. The FIFO and the link to it must be refused without blocking, while
        // the link to a real picture decodes.
        EXPECT_TRUE(returns_without_waiting_for_a_writer(fifo, [&] {
            result = decode_file(c.path);
        })) << c.path;
        EXPECT_EQ(result.error, c.expected) << c.path;
    }
    EXPECT_EQ(imagedecode::error_text(decode_file(fifo), fifo),
              "Cannot open \"" + fifo.string() + "\": it is not a regular file.");
}

// A picture file is read only up to the bound: a sparse file just beyond it is refused from its
// reported size, a file of /proc (which reports 0 and has no end) once the bytes read pass it.
TEST(ImageDecode, FilesBeyondTheBoundAreRefusedWithoutBeingReadWhole) {
    TempFolder dir;
    const fs::path sparse = dir.path() / "huge.bmp";
    std::ofstream(sparse).close();
    // The sparse file is one byte past the default bound but takes no real space, so it is refused
    // from its reported size alone.
    fs::resize_file(sparse, imagedecode::decode_limits{}.max_file_bytes + 1);
    const fs::path picture = dir.path() / "real.png";
    const std::uint8_t pixels[2 * 2 * 3] = {};
    ASSERT_TRUE(stbi_write_png(picture.c_str(), 2, 2, 3, pixels, 6));
    // The bound is inclusive: a file exactly max_file_bytes long decodes, and a bound one byte
    // smaller refuses it.
    const std::uint64_t size = fs::file_size(picture);
    const struct {
        fs::path path;
        imagedecode::decode_limits limits;
        failure expected;
    } cases[] = {
        {sparse, {}, failure::file_too_large},
        {picture, {.max_file_bytes = size}, failure::none},
        {picture, {.max_file_bytes = size - 1}, failure::file_too_large},
        {"/proc/self/pagemap", {.max_file_bytes = 1 << 20}, failure::file_too_large},
    };
    for (const auto& c : cases) {
        if (!fs::exists(c.path)) {
            continue; // no /proc
        }
        EXPECT_EQ(decode_file(c.path, c.limits).error, c.expected) << c.path;
    }
    // The number in the message is the default max_file_bytes, which the sparse file exceeds by
    // one byte.
    EXPECT_EQ(imagedecode::error_text(decode_file(sparse), sparse),
              "Cannot open \"" + sparse.string() + "\": it holds more than 1073741824 bytes.");
}
