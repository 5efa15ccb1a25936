// The text overlay drawn into frames: box and glyphs, centring, transparent colours, 16-bit,
// bottom-up and packed formats, and arguments that draw nothing.

#include "test_image.h"

#include "img/img_helper.h"
#include "img_pipe/text_overlay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using img::fourcc;
using img::pixel_type::R8G8B8A8;
using img_lib::overlay::render_text;

constexpr R8G8B8A8 white{255, 255, 255, 255};
constexpr R8G8B8A8 black{0, 0, 0, 255};
constexpr R8G8B8A8 transparent{0, 0, 0, 0};

// An image with a padded pitch, filled with a known byte, padding included.
test_images::owned_image filled_image(fourcc fcc, int w, int h, int padding = 7) {
    test_images::owned_image image(fcc, w, h, padding);
    image.fill(0x11);
    return image;
}

struct box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// Bounding box of the bytes of an 8-bit image that differ from the fill byte.
box changed_box(const test_images::owned_image& image) {
    box b;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.pitch(); ++x) {
            if (image.get<std::uint8_t>(x, y) != 0x11) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
        }
    }
    return b;
}

TEST(TextOverlay, BoxGeometry) {
    struct row {
        int scale;
        int width;
        int height;
    };
    for (const auto& r : {row{1, 19, 10}, row{2, 35, 18}, row{3, 51, 26}}) {
        auto image = filled_image(fourcc::Y800, 80, 40);
        render_text(image.desc(), {2, 3}, r.scale, "Hi", 2, white, black);
        const auto b = changed_box(image);
        EXPECT_EQ(b.left, 2);
        EXPECT_EQ(b.top, 3);
        EXPECT_EQ(b.right - b.left + 1, r.width) << r.scale;
        EXPECT_EQ(b.bottom - b.top + 1, r.height) << r.scale;
        // Frame: top and bottom lines and the left column are background.
        for (int x = 2; x < 2 + r.width; ++x) {
            EXPECT_EQ(image.get<std::uint8_t>(x, 3), 0);
            EXPECT_EQ(image.get<std::uint8_t>(x, 3 + r.height - 1), 0);
        }
    }
}

TEST(TextOverlay, GlyphPixels) {
    auto image = filled_image(fourcc::Y800, 20, 12);
    render_text(image.desc(), {0, 0}, 1, "A", 1, white, black);
    // Glyph 'A' of the code page 437 font, rows of 8 pixels, most significant bit left.
    const std::uint8_t glyph[8] = {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00};
    for (int r = 0; r < 8; ++r) {
        for (int bit = 0; bit < 8; ++bit) {
            const bool set = (glyph[r] >> (7 - bit)) & 1;
            EXPECT_EQ(image.get<std::uint8_t>(1 + bit, 1 + r), set ? 255 : 0) << r << "," << bit;
        }
        EXPECT_EQ(image.get<std::uint8_t>(0, 1 + r), 0); // left frame
        EXPECT_EQ(image.get<std::uint8_t>(9, 1 + r), 0); // gap column
        EXPECT_EQ(image.get<std::uint8_t>(10, 1 + r), 0x11);
    }
}

TEST(TextOverlay, Centring) {
    auto wide = filled_image(fourcc::Y800, 640, 100);
    render_text(wide.desc(), {-1, -1}, 1, "Hi", 2, white, black);
    const auto b = changed_box(wide);
    EXPECT_EQ(b.left, 310);
    EXPECT_EQ(b.top, 45);

    // Wider than the image: starts at column 0 and is cut at the right edge; the pitch padding
    // stays untouched.
    auto narrow = filled_image(fourcc::Y800, 30, 12);
    render_text(narrow.desc(), {-1, -1}, 1, "Hello", 5, white, black);
    const auto n = changed_box(narrow);
    EXPECT_EQ(n.left, 0);
    EXPECT_EQ(n.right, 29);
    EXPECT_EQ(n.top, 1);
}

TEST(TextOverlay, TransparentColours) {
    auto no_bg = filled_image(fourcc::Y800, 20, 12);
    render_text(no_bg.desc(), {0, 0}, 1, "A", 1, white, transparent);
    EXPECT_EQ(no_bg.get<std::uint8_t>(0, 0), 0x11); // frame untouched
    EXPECT_EQ(no_bg.get<std::uint8_t>(1, 1), 0x11); // clear glyph pixel untouched
    EXPECT_EQ(no_bg.get<std::uint8_t>(3, 1), 255);  // set glyph pixel drawn

    auto no_fg = filled_image(fourcc::Y800, 20, 12);
    render_text(no_fg.desc(), {0, 0}, 1, "A", 1, transparent, black);
    EXPECT_EQ(no_fg.get<std::uint8_t>(0, 0), 0);
    EXPECT_EQ(no_fg.get<std::uint8_t>(1, 1), 0);
    EXPECT_EQ(no_fg.get<std::uint8_t>(3, 1), 0x11);
    EXPECT_EQ(no_fg.get<std::uint8_t>(9, 1), 0); // gap
}

TEST(TextOverlay, BlankCharactersDrawBackgroundOnly) {
    for (char c : {'\0', ' ', static_cast<char>(255)}) {
        auto image = filled_image(fourcc::Y800, 12, 12);
        render_text(image.desc(), {0, 0}, 1, &c, 1, white, black);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                EXPECT_EQ(image.get<std::uint8_t>(x, y), 0) << int(static_cast<unsigned char>(c));
            }
        }
    }
}

TEST(TextOverlay, StopsAtTheBottomWithoutFrame) {
    auto image = filled_image(fourcc::Y800, 20, 8);
    render_text(image.desc(), {0, 2}, 1, " ", 1, white, black);
    for (int y = 2; y < 8; ++y) {
        EXPECT_EQ(image.get<std::uint8_t>(0, y), 0);
    }
    auto last_line = filled_image(fourcc::Y800, 20, 8);
    render_text(last_line.desc(), {0, 7}, 1, "A", 1, white, black);
    const auto b = changed_box(last_line);
    EXPECT_EQ(b.top, 7);
    EXPECT_EQ(b.bottom, 7);
}

TEST(TextOverlay, SixteenBitSamples) {
    struct row {
        fourcc fcc;
        std::uint16_t white;
    };
    for (const auto& r : {row{fourcc::Y16, 65280}, row{fourcc::BA16, 65280}, row{fourcc::Y10, 1020},
                          row{fourcc::RG12, 4080}}) {
        auto image = filled_image(r.fcc, 20, 12);
        render_text(image.desc(), {0, 0}, 1, "A", 1, white, black);
        EXPECT_EQ(image.get<std::uint16_t>(0, 0), 0);
        EXPECT_EQ(image.get<std::uint16_t>(3, 1), r.white);
        EXPECT_EQ(image.get<std::uint16_t>(1, 1), 0);
        EXPECT_EQ(image.get<std::uint16_t>(12, 1), 0x1111);
    }
}

TEST(TextOverlay, BottomUpRgbImages) {
    const R8G8B8A8 colour{10, 20, 30, 40};
    auto image = filled_image(fourcc::BGR4, 20, 12, 0);
    render_text(image.desc(), {0, 0}, 1, " ", 1, white, colour);
    // The frame line at y = 0 lands in the last line of memory.
    EXPECT_EQ(image.get<std::uint8_t>(0, 11), 30);
    EXPECT_EQ(image.get<std::uint8_t>(1, 11), 20);
    EXPECT_EQ(image.get<std::uint8_t>(2, 11), 10);
    EXPECT_EQ(image.get<std::uint8_t>(3, 11), 40);
    EXPECT_EQ(image.get<std::uint8_t>(0, 0), 0x11);

    auto bgr = filled_image(fourcc::BGR3, 20, 12, 0);
    render_text(bgr.desc(), {0, 0}, 1, "A", 1, white, colour);
    EXPECT_EQ(bgr.get<std::uint8_t>(0, 11), 30);
    EXPECT_EQ(bgr.get<std::uint8_t>(3 * 3, 10), 255); // glyph row 0, pixel column 3 (bit set)
    EXPECT_EQ(bgr.get<std::uint8_t>(3 * 20 - 1, 0), 0x11);

    auto rgb64 = filled_image(fourcc::RGB6, 20, 12, 0);
    render_text(rgb64.desc(), {0, 0}, 1, "A", 1, white, colour);
    EXPECT_EQ(changed_box(rgb64).right, -1); // no writer: nothing drawn
}

TEST(TextOverlay, PackedFormats) {
    const R8G8B8A8 red{255, 0, 0, 255};
    // YUY2: Y0 U Y1 V
    auto yuy2 = filled_image(fourcc::YUY2, 20, 12, 0);
    render_text(yuy2.desc(), {0, 0}, 1, " ", 1, white, red);
    EXPECT_EQ(yuy2.get<std::uint8_t>(0, 0), (76 * 255) >> 8);
    EXPECT_EQ(yuy2.get<std::uint8_t>(1, 0), (-44 * 255 + 32768) >> 8);
    EXPECT_EQ(yuy2.get<std::uint8_t>(3, 0),
              (131 * 255 + 32768) >> 8 > 255 ? 255 : (131 * 255 + 32768) >> 8);

    // MIPI 10-bit: 4 pixels in 5 bytes, the low bits of each drawn pixel cleared.
    auto mipi = filled_image(fourcc::Y10P, 8, 12, 0);
    mipi.fill(0xFF);
    render_text(mipi.desc(), {0, 0}, 1, " ", 1, white, black);
    EXPECT_EQ(mipi.get<std::uint8_t>(0, 0), 0);
    EXPECT_EQ(mipi.get<std::uint8_t>(4, 0), 0x00); // all four pixels of the first group drawn

    // An odd width must not spill into the next line.
    auto odd = filled_image(fourcc::Y411, 5, 12, 0);
    render_text(odd.desc(), {0, 0}, 1, " ", 1, white, red);
    EXPECT_EQ(odd.get<std::uint8_t>(0, 1), (-44 * 255 + 32768) >> 8);
    EXPECT_EQ(odd.bytes().size(), 7u * 12u);
}

TEST(TextOverlay, InvalidArgumentsDrawNothing) {
    auto image = filled_image(fourcc::Y800, 20, 12);
    render_text(image.desc(), {0, 0}, 0, "A", 1, white, black);
    render_text(image.desc(), {0, 0}, 1, nullptr, 1, white, black);
    render_text(image.desc(), {0, 0}, 1, "A", 0, white, black);
    render_text(image.desc(), {20, 0}, 1, "A", 1, white, black);
    render_text(image.desc(), {0, 12}, 1, "A", 1, white, black);
    render_text(image.desc(), {-5, 0}, 1, "A", 1, white, black);
    EXPECT_EQ(changed_box(image).right, -1);
}

} // namespace
