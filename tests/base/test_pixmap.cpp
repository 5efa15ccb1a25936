// Pixel formats and pixmaps: numbering, zero-filled memory, locking and empty buffers.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "base/pixmap.h"

namespace {

using zorgx::PixelFormat;
using zorgx::Pixmap;

// Pins each PixelFormat to a fixed integer, from NONE at 0 to YUV422 at 14; inserting or
// reordering an enumerator shifts the numbers after it and fails the matching cases.
TEST(PixelFormat, NumberedLikeFrameTypes) {
    const struct {
        PixelFormat format;
        int value;
    } cases[] = {
        {PixelFormat::NONE, 0},    {PixelFormat::RGB24, 1},   {PixelFormat::RGB32, 2},
        {PixelFormat::RGB64, 3},   {PixelFormat::MONO8, 4},   {PixelFormat::RGGB8, 5},
        {PixelFormat::GRBG8, 6},   {PixelFormat::GBRG8, 7},   {PixelFormat::BGGR8, 8},
        {PixelFormat::MONO16, 9},  {PixelFormat::RGGB16, 10}, {PixelFormat::GRBG16, 11},
        {PixelFormat::GBRG16, 12}, {PixelFormat::BGGR16, 13}, {PixelFormat::YUV422, 14},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(c.format), c.value);
    }
}

// The buffer holds stride × height bytes, here 12 × 2 = 24, not width × 3 bytes × height = 18, so
// the zero check runs over all 24 bytes and the last writable index is 23.
TEST(Pixmap, OwnsZeroFilledStrideTimesHeightBytes) {
    Pixmap p(3, 2, 12, PixelFormat::RGB24);
    EXPECT_EQ(p.width(), 3);
    EXPECT_EQ(p.height(), 2);
    EXPECT_EQ(p.stride(), 12);
    EXPECT_EQ(p.format(), PixelFormat::RGB24);
    EXPECT_EQ(p.sizeF(), (zorgx::Vec2<float>{3.0f, 2.0f}));
    ASSERT_NE(p.data(), nullptr);
    EXPECT_TRUE(std::all_of(p.data(), p.data() + 24, [](std::uint8_t b) { return b == 0; }));
    p.data()[23] = 0xAB; // the last byte is writable
    EXPECT_EQ(p.data()[23], 0xAB);
}

// Called through the IImageBuffer interface, lock hands back the same pointer as data however
// often it is called, and unbalanced unlocks leave data unchanged, so no lock count is kept.
TEST(Pixmap, LockIsANoOp) {
    std::shared_ptr<zorgx::IImageBuffer> p = std::make_shared<Pixmap>(2, 2, 8, PixelFormat::MONO8);
    std::uint8_t* data = p->data();
    EXPECT_EQ(p->lock(), data);
    EXPECT_EQ(p->lock(), data) << "locking twice is fine";
    p->unlock();
    p->unlock();
    EXPECT_EQ(p->data(), data);
}

// Any zero or negative height or stride gives no memory at all, even with a positive width such as
// 4: both data and lock return null.
TEST(Pixmap, EmptyBuffers) {
    const struct {
        int width, height, stride;
    } cases[] = {{4, 2, 0}, {4, 0, 16}, {0, 0, 0}, {4, -2, 16}, {4, 2, -16}};
    for (const auto& c : cases) {
        Pixmap p(c.width, c.height, c.stride, PixelFormat::MONO8);
        EXPECT_EQ(p.data(), nullptr) << c.height << "x" << c.stride;
        EXPECT_EQ(p.lock(), nullptr);
    }
}

} // namespace
