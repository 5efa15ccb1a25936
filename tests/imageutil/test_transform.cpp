// Turning and flipping frames into RGB32: every image type against a reference, bottom-up
// frames, the cache slot, and broken or oversize frames.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "imageutil/transform.h"

using ImageUtil::Image;
using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;

namespace {

// A frame that owns its bytes. Lines are stored top-down or bottom-up; the buffer is exactly
// pitch x height bytes so that the sanitizers see any read past it.
struct TestFrame {
    // The buffer holds exactly pitch × height bytes. Bytes past each line's w·bpp bytes keep the
    // 0xEE fill.
    std::vector<std::uint8_t> bytes;
    // data points into bytes. Moving the frame keeps that buffer, but a copy would still point at
    // the original's bytes.
    image_descriptor desc;
};

// Bytes per pixel for image types 0 to 14, the same values test_image expects from the library. It
// sizes both pictures and pitches.
std::uint32_t bpp_of(image_type t) {
    static const std::uint32_t table[] = {0, 3, 4, 8, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2};
    return table[static_cast<int>(t)];
}

// picture[y][x*bpp ...] in logical (top-down) order, copied into memory as asked.
TestFrame make_frame(image_type type, std::uint32_t w, std::uint32_t h, std::uint32_t pitch,
                     bool bottom_up, const std::vector<std::uint8_t>& picture) {
    TestFrame f;
    // Padding gets 0xEE. The loop below overwrites only the first w·bpp bytes of each line.
    f.bytes.assign(static_cast<std::size_t>(pitch) * h, 0xEE);
    const std::uint32_t line = w * bpp_of(type);
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint32_t mem_y = bottom_up ? h - 1 - y : y;
        std::memcpy(f.bytes.data() + static_cast<std::size_t>(mem_y) * pitch,
                    picture.data() + y * line, line);
    }
    // desc.data is the first line in memory, which for a bottom-up frame holds logical line h - 1.
    f.desc = {type, w, h, pitch, bottom_up, f.bytes.data()};
    return f;
}

// The picture is tight (w × h × bpp bytes, no padding) and seeded, so any failing case repeats
// exactly.
std::vector<std::uint8_t> random_picture(image_type type, std::uint32_t w, std::uint32_t h,
                                         unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(w) * h * bpp_of(type));
    for (auto& b : picture) {
        b = static_cast<std::uint8_t>(rng());
    }
    return picture;
}

// Source coordinates of result pixel (xr, yr), written down row by row as the rules state.
void source_of(int angle, bool vflip, bool hflip, std::uint32_t W, std::uint32_t H,
               std::uint32_t xr, std::uint32_t yr, std::uint32_t& x, std::uint32_t& y) {
    // The two flips are packed into 0 to 3 so that one table row matches each combination.
    const int flips = (hflip ? 1 : 0) + (vflip ? 2 : 0); // 0 none, 1 horizontal, 2 vertical, 3 both
    struct Row {
        int angle, flips;
        std::uint32_t x, y;
    };
    // Each row maps a result pixel back to its source pixel. For angle 90 with no flips, W = 5 and
    // H = 3, result (0,0) reads source (0,2), the same pixel Rgb32FiveByThreeAtNinety checks.
    const Row rows[] = {
        {0, 0, xr, yr},
        {0, 1, W - 1 - xr, yr},
        {0, 2, xr, H - 1 - yr},
        {0, 3, W - 1 - xr, H - 1 - yr},
        {90, 0, yr, H - 1 - xr},
        {90, 1, W - 1 - yr, H - 1 - xr},
        {90, 2, yr, xr},
        {90, 3, W - 1 - yr, xr},
        {180, 0, W - 1 - xr, H - 1 - yr},
        {180, 1, xr, H - 1 - yr},
        {180, 2, W - 1 - xr, yr},
        {180, 3, xr, yr},
        {270, 0, W - 1 - yr, xr},
        {270, 1, yr, xr},
        {270, 2, W - 1 - yr, H - 1 - xr},
        {270, 3, yr, H - 1 - xr},
    };
    // The search is linear; an angle other than 0, 90, 180 or 270 finds no row.
    for (const auto& r : rows) {
        if (r.angle == angle && r.flips == flips) {
            x = r.x;
            y = r.y;
            return;
        }
    }
    // FAIL() returns from this void function, so x and y keep whatever the caller set.
    FAIL() << "no row for angle " << angle;
}

// These range checks rely on the 8-bit gray and Bayer types being contiguous in image_type from
// MONO8 to BGGR8, and the 16-bit ones from MONO16 to BGGR16.
bool is_gray8(image_type t) {
    return t >= image_type::MONO8 && t <= image_type::BGGR8;
}
bool is_gray16(image_type t) {
    return t >= image_type::MONO16 && t <= image_type::BGGR16;
}

// Expected four bytes of the result for source pixel (x, y) of a picture in logical order.
std::array<std::uint8_t, 4> reference_pixel(image_type type, bool swap, bool fast_path,
                                            const std::vector<std::uint8_t>& picture,
                                            std::uint32_t W, std::uint32_t x, std::uint32_t y) {
    const std::uint32_t bpp = bpp_of(type);
    const std::uint8_t* line = picture.data() + static_cast<std::size_t>(y) * W * bpp;
    // YUV422 packs two pixels into four bytes, Y0 U Y1 V. Pixel x uses pair x/2, takes Y0 when x
    // is even and Y1 when odd, and shares U and V with its neighbour.
    if (type == image_type::YUV422) {
        // For W = 5 the line is 10 bytes, and x = 4 uses the pair at byte 8. Its U at byte 9 is
        // inside the line, but byte 11 would be past it, hence the V rule below.
        const std::uint8_t* pair = line + 4 * (x / 2);
        const std::uint8_t Y = (x % 2 == 0) ? pair[0] : pair[2];
        // An odd width leaves the last pixel without its V byte: neutral chroma is used.
        const std::uint8_t V = (x % 2 == 0 && x + 1 >= W) ? 128 : pair[3];
        std::array<std::uint8_t, 4> out{};
        ImageUtil::yuv_to_rgba(Y, pair[1], V, out.data());
        return out;
    }
    const std::uint8_t* b = line + x * bpp;
    // The fast path copies the four source bytes unchanged, including the fourth, instead of
    // writing 255.
    if (fast_path) {
        return {b[0], b[1], b[2], b[3]};
    }
    switch (type) {
    case image_type::RGB24:
    case image_type::RGB32:
        // Outside the fast path, swap reverses the first three bytes and the fourth is 255.
        return swap ? std::array<std::uint8_t, 4>{b[2], b[1], b[0], 255}
                    : std::array<std::uint8_t, 4>{b[0], b[1], b[2], 255};
    case image_type::RGB64: // high bytes of words w0, w1, w2
        // For example, bytes A0 11 B0 33 C0 55 give 0x55, 0x33, 0x11 swapped (85, 51, 17), as
        // Rgb64KeepsHighBytes expects.
        return swap ? std::array<std::uint8_t, 4>{b[5], b[3], b[1], 255}
                    : std::array<std::uint8_t, 4>{b[1], b[3], b[5], 255};
    default:
        // 8-bit gray and Bayer types repeat their one sample in all three colour bytes. The 16-bit
        // ones use the second byte of each sample.
        if (is_gray8(type)) {
            return {b[0], b[0], b[0], 255};
        }
        if (is_gray16(type)) {
            return {b[1], b[1], b[1], 255};
        }
        // Reaching this line means the parameter range covers a type the reference does not model.
        ADD_FAILURE() << "unexpected type";
        return {};
    }
}

// This passes the same slot to either entry point, so the tests can loop over swap and no-swap
// alike.
std::shared_ptr<Image> run(bool swap, const image_descriptor& frame, int angle, bool vflip,
                           bool hflip, std::shared_ptr<Image>& cache) {
    return swap ? ImageUtil::transformImage(frame, angle, vflip, hflip, cache)
                : ImageUtil::transformImageNoChannelSwap(frame, angle, vflip, hflip, cache);
}

// Text form makes a failed comparison print all four bytes as numbers rather than as characters.
std::string pixel_text(const std::uint8_t* p) {
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
           std::to_string(p[3]);
}

} // namespace

// The parameter is an image_type value.
class TransformEveryCombination : public ::testing::TestWithParam<int> {};

TEST_P(TransformEveryCombination, MatchesReference) {
    const auto type = static_cast<image_type>(GetParam());
    struct Shape {
        std::uint32_t w, h, extra_pitch;
        bool bottom_up;
    };
    // Odd and even widths, padded and tight lines, both memory orders.
    const Shape shapes[] = {{5, 3, 3, false}, {4, 3, 0, true}, {5, 2, 0, true}, {6, 4, 5, false}};
    for (const auto& shape : shapes) {
        // The seed depends on type and width, so each run is repeatable.
        const auto picture = random_picture(type, shape.w, shape.h, 17u * GetParam() + shape.w);
        // For example, RGB24 in the first shape gives 5 × 3 + 3 = 18 bytes a line, 3 of them
        // padding.
        const std::uint32_t pitch = shape.w * bpp_of(type) + shape.extra_pitch;
        const auto frame = make_frame(type, shape.w, shape.h, pitch, shape.bottom_up, picture);
        for (int angle : {0, 90, 180, 270}) {
            for (int flips = 0; flips < 4; ++flips) {
                for (bool swap : {true, false}) {
                    // Bit 0 is the horizontal flip and bit 1 the vertical one, the same encoding
                    // that source_of uses.
                    const bool hflip = flips & 1, vflip = flips & 2;
                    SCOPED_TRACE(std::to_string(shape.w) + "x" + std::to_string(shape.h) +
                                 (shape.bottom_up ? " bottom-up" : " top-down") + " angle " +
                                 std::to_string(angle) + " vflip " + std::to_string(vflip) +
                                 " hflip " + std::to_string(hflip) + " swap " +
                                 std::to_string(swap));
                    // A fresh empty slot forces a new image, which must also end up stored in the
                    // slot.
                    std::shared_ptr<Image> cache;
                    const auto result = run(swap, frame.desc, angle, vflip, hflip, cache);
                    ASSERT_TRUE(result);
                    EXPECT_EQ(result, cache);
                    // Quarter turns swap width and height, so 5×3 at 90 gives 3×5.
                    const bool turned = angle == 90 || angle == 270;
                    const std::uint32_t RW = turned ? shape.h : shape.w;
                    const std::uint32_t RH = turned ? shape.w : shape.h;
                    ASSERT_EQ(result->type, image_type::RGB32);
                    ASSERT_EQ(result->width, RW);
                    ASSERT_EQ(result->height, RH);
                    // Result lines are tight at 4 bytes a pixel, whatever the source pitch was.
                    ASSERT_EQ(result->bytesPerLine, RW * 4);
                    ASSERT_EQ(result->pixels.size(), std::size_t(RW) * RH * 4);
                    // Only unswapped RGB32 at angle 0 without a horizontal flip keeps the fourth
                    // byte. A vertical flip alone still counts as the fast path.
                    const bool fast = !swap && angle == 0 && !hflip && type == image_type::RGB32;
                    for (std::uint32_t yr = 0; yr < RH; ++yr) {
                        for (std::uint32_t xr = 0; xr < RW; ++xr) {
                            std::uint32_t x = 0, y = 0;
                            // Every result pixel is traced back through the table and compared
                            // with a reference built from the logical picture, so memory order and
                            // padding must not leak into the result.
                            source_of(angle, vflip, hflip, shape.w, shape.h, xr, yr, x, y);
                            const auto want =
                                reference_pixel(type, swap, fast, picture, shape.w, x, y);
                            const std::uint8_t* got =
                                result->pixels.data() + (std::size_t(yr) * RW + xr) * 4;
                            ASSERT_EQ(pixel_text(got), pixel_text(want.data()))
                                << "result pixel " << xr << "," << yr << " from source " << x << ","
                                << y;
                        }
                    }
                }
            }
        }
    }
}

// Range(1, 15) is half-open, so types 1 to 14 run, each instance named after its type.
INSTANTIATE_TEST_SUITE_P(AllImageTypes, TransformEveryCombination, ::testing::Range(1, 15),
                         [](const auto& info) {
                             return zor_imagesource::image_type_name(
                                 static_cast<image_type>(info.param));
                         });

TEST(Transform, Rgb32FiveByThreeAtNinety) {
    // Pixel (x, y) holds blue 10*x+y, green 100+x, red 200+y, alpha 7.
    std::vector<std::uint8_t> picture;
    for (std::uint8_t y = 0; y < 3; ++y) {
        for (std::uint8_t x = 0; x < 5; ++x) {
            picture.insert(picture.end(), {std::uint8_t(10 * x + y), std::uint8_t(100 + x),
                                           std::uint8_t(200 + y), 7});
        }
    }
    const auto frame = make_frame(image_type::RGB32, 5, 3, 20, false, picture);

    // The overload without a slot is used here. Source pixel (0,2) holds 2,100,202,7, and swapping
    // gives 202,100,2 with alpha forced to 255.
    const auto rgba = ImageUtil::transformImage(frame.desc, 90, false, false);
    ASSERT_EQ(rgba->width, 3u);
    ASSERT_EQ(rgba->height, 5u);
    // (0,0) is source (0,2); (2,0) is source (0,0).
    EXPECT_EQ(pixel_text(&rgba->pixels[0]), "202,100,2,255");
    EXPECT_EQ(pixel_text(&rgba->pixels[8]), "200,100,0,255");

    std::shared_ptr<Image> cache;
    const auto bgra = ImageUtil::transformImageNoChannelSwap(frame.desc, 90, false, false, cache);
    // Without swap the byte order is kept, but alpha is still 255 because angle 90 is off the fast
    // path.
    EXPECT_EQ(pixel_text(&bgra->pixels[0]), "2,100,202,255");
    EXPECT_EQ(pixel_text(&bgra->pixels[8]), "0,100,200,255");
}

// 360, -90, 450 and the other listed angles all give the same bytes and width as 0; they are not
// reduced modulo 360.
TEST(Transform, OtherAnglesMeanZero) {
    const auto picture = random_picture(image_type::RGB24, 5, 3, 1);
    const auto frame = make_frame(image_type::RGB24, 5, 3, 16, false, picture);
    const auto zero = ImageUtil::transformImage(frame.desc, 0, true, false);
    for (int angle : {360, -90, 45, 450, -180, 1}) {
        const auto other = ImageUtil::transformImage(frame.desc, angle, true, false);
        EXPECT_EQ(other->width, 5u) << angle;
        EXPECT_EQ(other->pixels, zero->pixels) << angle;
    }
}

// 180 with both flips is the identity row, so byte 0 of each result pixel equals the MONO8 source
// byte at the same index.
TEST(Transform, HalfTurnWithBothFlipsReproducesAndVerticalQuarterTransposes) {
    const auto picture = random_picture(image_type::MONO8, 5, 3, 2);
    const auto frame = make_frame(image_type::MONO8, 5, 3, 5, false, picture);
    const auto same = ImageUtil::transformImage(frame.desc, 180, true, true);
    for (std::uint32_t i = 0; i < 15; ++i) {
        EXPECT_EQ(same->pixels[i * 4], picture[i]);
    }

    // 90 with a vertical flip maps result (xr,yr) to source (yr,xr), a transpose. Result index x·3
    // + y therefore holds source index y·5 + x.
    const auto transposed = ImageUtil::transformImage(frame.desc, 90, true, false);
    ASSERT_EQ(transposed->width, 3u);
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 0; x < 5; ++x) {
            EXPECT_EQ(transposed->pixels[(x * 3 + y) * 4], picture[y * 5 + x]);
        }
    }
}

TEST(Transform, BottomUpEqualsTopDownForEveryType) {
    for (int t = 1; t <= 14; ++t) {
        const auto type = static_cast<image_type>(t);
        const auto picture = random_picture(type, 6, 3, 40 + t);
        // The 2 padding bytes a line make sure the bottom-up frame is read through its pitch, not
        // through a tight line length.
        const std::uint32_t pitch = 6 * bpp_of(type) + 2;
        const auto top = make_frame(type, 6, 3, pitch, false, picture);
        const auto bottom = make_frame(type, 6, 3, pitch, true, picture);
        for (bool swap : {true, false}) {
            for (int angle : {0, 90}) {
                for (bool vflip : {false, true}) {
                    std::shared_ptr<Image> a, b;
                    run(swap, top.desc, angle, vflip, false, a);
                    run(swap, bottom.desc, angle, vflip, false, b);
                    EXPECT_EQ(a->pixels, b->pixels)
                        << "type " << t << " swap " << swap << " angle " << angle;
                }
            }
        }
    }
}

// Pitch 24 for a 20-byte line leaves 4 padding bytes. The result drops them and keeps byte 3 of
// each pixel (value i + 3).
TEST(Transform, FastPathKeepsFourthByteAndDropsPadding) {
    std::vector<std::uint8_t> picture;
    for (int i = 0; i < 15; ++i) {
        picture.insert(picture.end(), {std::uint8_t(i), std::uint8_t(i + 1), std::uint8_t(i + 2),
                                       std::uint8_t(i + 3)});
    }
    const auto frame = make_frame(image_type::RGB32, 5, 3, 24, false, picture);
    for (bool vflip : {false, true}) {
        std::shared_ptr<Image> cache;
        const auto kept =
            ImageUtil::transformImageNoChannelSwap(frame.desc, 0, vflip, false, cache);
        ASSERT_EQ(kept->bytesPerLine, 20u);
        ASSERT_EQ(kept->pixels.size(), 60u);
        for (std::uint32_t y = 0; y < 3; ++y) {
            // A vertical flip stays on the fast path and only reverses the line order.
            const std::uint32_t src_y = vflip ? 2 - y : y;
            EXPECT_EQ(0, std::memcmp(&kept->pixels[y * 20], &picture[src_y * 20], 20)) << y;
        }
        // Outside the fast path the fourth byte is 255.
        const auto swapped = ImageUtil::transformImage(frame.desc, 0, vflip, false);
        EXPECT_EQ(swapped->bytesPerLine, 20u);
        // Byte 3 of the first pixel was 3 in the picture.
        EXPECT_EQ(swapped->pixels[3], 255);
    }
}

// The slot is reused only if it already holds an RGB32 image of the result's size. 5×3 at 90 needs
// 3×5.
TEST(Transform, CacheSlotReusedOnlyForSameSizeAndType) {
    const auto picture = random_picture(image_type::RGB32, 5, 3, 3);
    const auto frame = make_frame(image_type::RGB32, 5, 3, 20, false, picture);

    auto turned = std::make_shared<Image>(3, 5, image_type::RGB32);
    std::shared_ptr<Image> cache = turned;
    auto result = ImageUtil::transformImage(frame.desc, 90, false, false, cache);
    EXPECT_EQ(result, turned);
    EXPECT_EQ(cache, turned);
    // A new Image is zero-filled, so alpha 255 shows the transform wrote into this very object.
    EXPECT_EQ(turned->pixels[3], 255); // rewritten in place

    auto untransposed = std::make_shared<Image>(5, 3, image_type::RGB32);
    cache = untransposed;
    // A 5×3 image does not fit the 3×5 result, so a new image replaces it in the slot.
    result = ImageUtil::transformImage(frame.desc, 90, false, false, cache);
    EXPECT_NE(result, untransposed);
    EXPECT_EQ(cache, result);

    auto other_type = std::make_shared<Image>(3, 5, image_type::RGB24);
    cache = other_type;
    // The size fits but the type is RGB24, so the slot is replaced here too.
    result = ImageUtil::transformImage(frame.desc, 90, false, false, cache);
    EXPECT_NE(result, other_type);
    EXPECT_EQ(result->type, image_type::RGB32);

    // The next frame of the same shape lands in the same image.
    const auto again = ImageUtil::transformImage(frame.desc, 270, true, false, cache);
    // 270 with a vertical flip also gives 3×5, so the image from the previous call comes back.
    EXPECT_EQ(again, result);
}

// One slot serves both entry points. The second call rewrites the first result in place, so anyone
// holding first sees the new bytes.
TEST(Transform, SlotSharedBetweenSwapAndNoSwapFollowsLastCall) {
    std::vector<std::uint8_t> picture(5 * 3 * 3);
    for (std::size_t i = 0; i < picture.size(); i += 3) {
        picture[i] = 1;     // blue
        picture[i + 1] = 2; // green
        picture[i + 2] = 3; // red
    }
    const auto frame = make_frame(image_type::RGB24, 5, 3, 15, false, picture);
    std::shared_ptr<Image> cache;
    const auto first = ImageUtil::transformImage(frame.desc, 0, false, false, cache);
    EXPECT_EQ(pixel_text(first->pixels.data()), "3,2,1,255");
    const auto second =
        ImageUtil::transformImageNoChannelSwap(frame.desc, 180, false, false, cache);
    EXPECT_EQ(second, first);
    EXPECT_EQ(pixel_text(first->pixels.data()), "1,2,3,255");
}

// For a type with no layout the call returns null and also empties the caller's slot, unlike the
// broken descriptors below.
TEST(Transform, UnknownTypesGiveNullAndEmptyTheSlot) {
    std::vector<std::uint8_t> bytes(64, 1);
    for (int t : {0, 15, -1}) {
        image_descriptor frame{static_cast<image_type>(t), 2, 2, 8, false, bytes.data()};
        std::shared_ptr<Image> cache = std::make_shared<Image>(2, 2, image_type::RGB32);
        EXPECT_EQ(ImageUtil::transformImage(frame, 0, false, false, cache), nullptr) << t;
        EXPECT_EQ(cache, nullptr) << t;
        // The overload without a slot returns null as well.
        EXPECT_EQ(ImageUtil::transformImage(frame, 90, false, false), nullptr) << t;
    }
}

TEST(Transform, Rgb64KeepsHighBytes) {
    // Words w0..w3 with high bytes 0x11, 0x33, 0x55, 0x77 and arbitrary low bytes.
    const std::vector<std::uint8_t> picture{0xA0, 0x11, 0xB0, 0x33, 0xC0, 0x55, 0xD0, 0x77};
    const auto frame = make_frame(image_type::RGB64, 1, 1, 8, false, picture);
    const auto swapped = ImageUtil::transformImage(frame.desc, 0, false, false);
    EXPECT_EQ(pixel_text(swapped->pixels.data()), "85,51,17,255");
    std::shared_ptr<Image> cache;
    const auto kept = ImageUtil::transformImageNoChannelSwap(frame.desc, 0, false, false, cache);
    EXPECT_EQ(pixel_text(kept->pixels.data()), "17,51,85,255");
}

// MONO16 bytes 0x34, 0x12 give 0x12 = 18, the second byte. A 1×1 picture reads the same at any
// turn or flip.
TEST(Transform, GraySamples) {
    const auto mono16 = make_frame(image_type::MONO16, 1, 1, 2, false, {0x34, 0x12});
    EXPECT_EQ(pixel_text(ImageUtil::transformImage(mono16.desc, 0, false, false)->pixels.data()),
              "18,18,18,255");
    const auto rggb8 = make_frame(image_type::RGGB8, 1, 1, 1, false, {200});
    EXPECT_EQ(pixel_text(ImageUtil::transformImage(rggb8.desc, 270, false, true)->pixels.data()),
              "200,200,200,255");
}

// Y0 = 255 and Y1 = 0 with neutral chroma 128 give white then black, with or without the swap.
TEST(Transform, YuvPairGivesWhiteThenBlackEitherWay) {
    const auto frame = make_frame(image_type::YUV422, 2, 1, 4, false, {255, 128, 0, 128});
    std::shared_ptr<Image> cache;
    for (bool swap : {true, false}) {
        // Both passes share one slot, and the second one rewrites the image the first produced.
        const auto result = run(swap, frame.desc, 0, false, false, cache);
        EXPECT_EQ(pixel_text(&result->pixels[0]), "255,255,255,255");
        EXPECT_EQ(pixel_text(&result->pixels[4]), "0,0,0,255");
    }
}

// With a zero width or height no bytes are read, so null data passes. 4×0 at 90 gives 0×4, and 0×3
// at 0 stays 0×3.
TEST(Transform, EmptyFramesGiveTurnedSizeWithoutBytes) {
    image_descriptor wide{image_type::MONO8, 4, 0, 4, false, nullptr};
    auto result = ImageUtil::transformImage(wide, 90, false, false);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->width, 0u);
    EXPECT_EQ(result->height, 4u);
    EXPECT_TRUE(result->pixels.empty());

    image_descriptor tall{image_type::RGB32, 0, 3, 0, true, nullptr};
    result = ImageUtil::transformImage(tall, 0, true, true);
    EXPECT_EQ(result->width, 0u);
    EXPECT_EQ(result->height, 3u);
    EXPECT_TRUE(result->pixels.empty());
}

// Each broken descriptor throws runtime_error with text naming the fault and leaves the slot
// untouched.
TEST(Transform, BrokenDescriptorsAreRefusedAndSlotKept) {
    std::vector<std::uint8_t> bytes(5 * 3 * 4, 9);
    auto kept = std::make_shared<Image>(5, 3, image_type::RGB32);

    struct Case {
        const char* what;
        image_descriptor frame;
        const char* text;
    };
    // The required pitches are 5 × 4 = 20, 6 × 2 = 12 and 2 × 8 = 16 bytes, each one byte or more
    // above what is given.
    const Case cases[] = {
        {"null data", {image_type::RGB32, 5, 3, 20, false, nullptr}, "has no data"},
        {"pitch too small", {image_type::RGB32, 5, 3, 19, false, bytes.data()}, "pitch 19"},
        {"yuv pitch too small", {image_type::YUV422, 6, 3, 11, false, bytes.data()}, "pitch 11"},
        {"rgb64 pitch too small", {image_type::RGB64, 2, 1, 8, true, bytes.data()}, "pitch 8"},
    };
    for (const auto& c : cases) {
        std::shared_ptr<Image> cache = kept;
        try {
            ImageUtil::transformImageNoChannelSwap(c.frame, 0, false, false, cache);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos)
                << c.what << ": " << e.what();
        }
        EXPECT_EQ(cache, kept) << c.what;
    }
}

TEST(Transform, OversizeResultIsRefusedBeforeReading) {
    // The data is never read: the size check comes first.
    std::uint8_t dummy = 0;
    // A 90 turn of 70000² pixels needs 4 bytes each in RGB32, past the size limit. Only one real
    // byte exists behind data.
    image_descriptor huge{image_type::MONO8, 70000, 70000, 70000, false, &dummy};
    std::shared_ptr<Image> cache = std::make_shared<Image>(1, 1, image_type::RGB32);
    const auto kept = cache;
    EXPECT_THROW(ImageUtil::transformImage(huge, 90, false, false, cache), std::overflow_error);
    // The throw happens before the slot is touched.
    EXPECT_EQ(cache, kept);
}

TEST(Transform, YuvFrameMatchesSampleConversion) {
    // Line v, pair u: every (U, V) combination; Y0 runs through all values along each line and
    // down each column, Y1 is its complement.
    const std::uint32_t W = 512, H = 256;
    // 512 pixels make 256 pairs of 4 bytes, which is 1024 bytes, or W × 2, a line.
    std::vector<std::uint8_t> picture(std::size_t(W) * 2 * H);
    for (std::uint32_t v = 0; v < H; ++v) {
        for (std::uint32_t u = 0; u < 256; ++u) {
            // (v·256 + u)·4 is line v at 1024 bytes a line plus pair u at 4 bytes.
            std::uint8_t* pair = &picture[(v * 256 + u) * 4];
            pair[0] = static_cast<std::uint8_t>(u * 31 + v * 17);
            pair[1] = static_cast<std::uint8_t>(u);
            pair[2] = static_cast<std::uint8_t>(255 - pair[0]);
            pair[3] = static_cast<std::uint8_t>(v);
        }
    }
    const auto frame = make_frame(image_type::YUV422, W, H, W * 2, false, picture);
    for (int angle : {0, 90}) {
        const auto result = ImageUtil::transformImage(frame.desc, angle, false, false);
        for (std::uint32_t y = 0; y < H; ++y) {
            for (std::uint32_t x = 0; x < W; ++x) {
                // The pair starts at byte (y·W + even x)·2. For x = 3, y = 0 that is byte 4, and
                // pair[2] picks Y1.
                const std::uint8_t* pair = &picture[(y * W + (x & ~1u)) * 2];
                std::uint8_t want[4];
                ImageUtil::yuv_to_rgba(pair[(x & 1) * 2], pair[1], pair[3], want);
                // Angle 90: source (x, y) lands at result (H - 1 - y, x).
                const std::size_t at =
                    angle == 0 ? (std::size_t(y) * W + x) : (std::size_t(x) * H + (H - 1 - y));
                // At 90 the index is x·H + H − 1 − y: row x, column H − 1 − y of the 256-wide
                // result.
                ASSERT_EQ(pixel_text(&result->pixels[at * 4]), pixel_text(want))
                    << x << "," << y << " angle " << angle;
            }
        }
    }
}
