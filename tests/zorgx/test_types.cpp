// Tests of the drawing layer's small value types: pixel formats, rectangles, colours, keys and
// transforms.

#include <gtest/gtest.h>

#include "base/pixel_format.h"
#include "zorgx/color.h"
#include "zorgx/image.h"
#include "zorgx/keys.h"
#include "zorgx/rect.h"
#include "zorgx/transform2d.h"

namespace {

using zorgx::Rect;

// Every pixel format by its number, with whether it is Bayer, decoded by the texture program and
// 12-bit packed; numbers that name no format here, 17, 26 and -1, must fall in none of the three
// groups.
TEST(PixelFormat, BayerAndTextureDecodedGroupsCoverExactlyTheirFormats) {
    using zorgx::PixelFormat;
    const struct {
        // Listed in numeric order, so the cast numbers below sit in the gaps between named
        // formats.
        PixelFormat format;
        bool bayer;
        // Every Bayer format here is also decoded by the texture program, and YUV422 is the one
        // row decoded that way without being Bayer.
        bool decoded_by_texture_program;
        // The 12-bit packed formats, the Bayer-named ones included, are neither Bayer nor decoded
        // by the texture program.
        bool packed12;
    } cases[] = {
        {PixelFormat::NONE, false, false, false},
        {PixelFormat::RGB24, false, false, false},
        {PixelFormat::RGB32, false, false, false},
        {PixelFormat::RGB64, false, false, false},
        {PixelFormat::MONO8, false, false, false},
        {PixelFormat::RGGB8, true, true, false},
        {PixelFormat::GRBG8, true, true, false},
        {PixelFormat::GBRG8, true, true, false},
        {PixelFormat::BGGR8, true, true, false},
        {PixelFormat::MONO16, false, false, false},
        {PixelFormat::RGGB16, true, true, false},
        {PixelFormat::GRBG16, true, true, false},
        {PixelFormat::GBRG16, true, true, false},
        {PixelFormat::BGGR16, true, true, false},
        {PixelFormat::YUV422, false, true, false},
        {PixelFormat::MONO12_MIPI, false, false, true},
        {PixelFormat::MONO12_LSB, false, false, true},
        {static_cast<PixelFormat>(17), false, false, false},
        {PixelFormat::RGGB12_MIPI, false, false, true},
        {PixelFormat::GRBG12_MIPI, false, false, true},
        {PixelFormat::GBRG12_MIPI, false, false, true},
        {PixelFormat::BGGR12_MIPI, false, false, true},
        {PixelFormat::RGGB12_LSB, false, false, true},
        {PixelFormat::GRBG12_LSB, false, false, true},
        {PixelFormat::GBRG12_LSB, false, false, true},
        {PixelFormat::BGGR12_LSB, false, false, true},
        {static_cast<PixelFormat>(26), false, false, false},
        {static_cast<PixelFormat>(-1), false, false, false},
    };
    for (const auto& c : cases) {
        // Names the failing row by its format number, since a format has no printable name.
        SCOPED_TRACE(static_cast<int>(c.format));
        EXPECT_EQ(zorgx::is_bayer(c.format), c.bayer);
        EXPECT_EQ(zorgx::is_decoded_by_texture_program(c.format), c.decoded_by_texture_program);
        EXPECT_EQ(zorgx::is_packed12(c.format), c.packed12);
    }
}

// Coordinates are inclusive, so rectangles that share only an edge column or a corner point
// overlap, and their intersection is that line or point.
TEST(Rect, OverlapIncludesTouchingEdges) {
    const struct {
        Rect a, b;
        bool overlap;
        // The all-zero rectangle is what intersect returns for disjoint inputs.
        Rect intersection;
    } cases[] = {
        // sharing only the border column x = 10
        {{0, 0, 10, 10}, {10, 0, 20, 10}, true, {10, 0, 10, 10}},
        // sharing only a corner
        {{0, 0, 10, 10}, {10, 10, 20, 20}, true, {10, 10, 10, 10}},
        {{0, 0, 10, 10}, {5, 5, 20, 20}, true, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, true, {2, 3, 4, 5}},
        // disjoint horizontally and vertically
        {{0, 0, 10, 10}, {11, 0, 20, 10}, false, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {0, 11, 10, 20}, false, {0, 0, 0, 0}},
        {{-20, -20, -11, -11}, {0, 0, 10, 10}, false, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Rect::overlap(c.a, c.b), c.overlap);
        // Overlap is checked both ways round; intersect is checked only with a first.
        EXPECT_EQ(Rect::overlap(c.b, c.a), c.overlap);
        EXPECT_EQ(Rect::intersect(c.a, c.b), c.intersection);
    }
}

TEST(Color, IntegerFormIsAARRGGBB) {
    // fromInt reads 0x80FF0102 as alpha 0x80, red 0xFF, green 0x01, blue 0x02, and toUInt packs
    // the same bytes back.
    const zorgx::Color c = zorgx::Color::fromInt(0x80FF0102u);
    EXPECT_EQ(c, (zorgx::Color{0xFF, 0x01, 0x02, 0x80}));
    EXPECT_EQ(c.toUInt(), 0x80FF0102u);
    // Settings store colours as signed ints: opaque colours are negative.
    EXPECT_EQ(zorgx::Color::fromInt(static_cast<std::uint32_t>(-1)),
              (zorgx::Color{255, 255, 255, 255}));
    // 0xFF007ACC read as a signed int is -16745780; the alpha byte 255 sets the sign bit.
    EXPECT_EQ((zorgx::Color{0, 0x7A, 0xCC, 255}).toInt(), -16745780);
    // Opaque red is 0xFFFF0000, which is -65536 as a signed int.
    EXPECT_EQ((zorgx::Color{255, 0, 0, 255}).toInt(), -65536);
    EXPECT_EQ(zorgx::Color{}, (zorgx::Color{255, 255, 255, 255})) << "default is opaque white";
}

// Key constants keep the Linux input event numbers, so codes can be compared with those numbers
// directly.
TEST(Keys, LinuxInputEventNumbers) {
    const struct {
        int key, code;
    } cases[] = {
        {zorgx::KEY_RESERVED, 0},  {zorgx::KEY_ESC, 1},        {zorgx::KEY_NUM_1, 2},
        {zorgx::KEY_NUM_0, 11},    {zorgx::KEY_Q, 16},         {zorgx::KEY_P, 25},
        {zorgx::KEY_ENTER, 28},    {zorgx::KEY_A, 30},         {zorgx::KEY_L, 38},
        {zorgx::KEY_GRAVE, 41},    {zorgx::KEY_Z, 44},         {zorgx::KEY_M, 50},
        {zorgx::KEY_SPACE, 57},    {zorgx::KEY_F10, 68},       {zorgx::KEY_SCROLLLOCK, 70},
        {zorgx::KEY_F11, 87},      {zorgx::KEY_RIGHTALT, 100}, {zorgx::KEY_HOME, 102},
        {zorgx::KEY_DELETE_, 111}, {zorgx::KEY_PAUSE, 119},    {zorgx::KEY_F13, 183},
        {zorgx::KEY_F24, 194},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.key, c.code);
    }
    // The code for no key lies past every key listed above.
    EXPECT_EQ(zorgx::no_key_code, 240);
}

TEST(MouseState, ReleasedSnapshotHasAllButtonsUp) {
    const auto m = zorgx::MouseState::released();
    EXPECT_EQ(m.x, 0);
    EXPECT_EQ(m.y, 0);
    EXPECT_EQ(m.wheel, 0.0f);
    // A button field of 1 means up and 0 means down, as the mouse queue tests use them.
    EXPECT_EQ(m.left, 1);
    EXPECT_EQ(m.right, 1);
    EXPECT_EQ(m.middle, 1);
}

TEST(Transform2d, ComposesOnTheRight) {
    zorgx::Transform2d t;
    EXPECT_FALSE(t.notIdentity);
    // translate after scale acts in the scaled space: the offset (1, 1) becomes (2, 3).
    t.scale(2, 3);
    t.translate(1, 1);
    EXPECT_FLOAT_EQ(t.tx, 2.0f);
    EXPECT_FLOAT_EQ(t.ty, 3.0f);
    EXPECT_TRUE(t.notIdentity);

    zorgx::Transform2d r;
    // mapX and mapY of (10, 0) give (0, 10).
    r.rotate(90); // clockwise on a y-down target: +x goes to +y
    EXPECT_NEAR(r.mapX(10, 0), 0.0f, 1e-5f);
    EXPECT_NEAR(r.mapY(10, 0), 10.0f, 1e-5f);

    zorgx::Transform2d back;
    back.translate(5, 5);
    back.translate(-5, -5);
    // The flag follows the matrix values, not whether any operation was made.
    EXPECT_FALSE(back.notIdentity) << "returning to the identity clears the flag";
}

TEST(TextureFlags, OnlyRenderTargetIsOne) {
    EXPECT_EQ(zorgx::TX_NONE, 0);
    EXPECT_EQ(zorgx::TX_RENDERTARGET, 1);
    // 3 holds the render-target bit together with the bit of value 2.
    EXPECT_EQ(zorgx::TX_DEFAULT, 3);
}

} // namespace
