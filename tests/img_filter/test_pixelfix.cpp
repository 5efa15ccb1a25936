// The in-place fix of mono images whose pixel gains repeat every 2 columns and 4 lines: scratch
// size, size rules, unchanged cases and the gains of each brightness class.

#include "img_filter/pixelfix/k7m2_pixelfix.h"

#include "test_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using test_image = test_images::owned_image;
using img::fourcc;
namespace pf = img_filter::k7m2_pixelfix;
namespace pfi = img_filter::k7m2_pixelfix_internal;

namespace {

// Scratch of exactly the asked size (8-byte aligned, as the pipeline's scratch is).
struct scratch {
    explicit scratch(const img::img_type& t)
        : size(pf::get_scratch_space_size(t)), mem(new uint64_t[(size + 7) / 8]) {}
    uint64_t size;
    std::unique_ptr<uint64_t[]> mem;
};

using kernel = void (*)(img::img_descriptor, void*, uint64_t);

void run(kernel k, test_image& im) {
    scratch s(im.type());
    k(im.desc(), s.mem.get(), s.size);
}

constexpr float pattern[8] = {1.0f, 0.9f, 0.95f, 0.8f, 1.0f, 0.85f, 0.9f, 0.97f};

test_image patterned(fourcc f, int w, int h, int base) {
    test_image im(f, w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int v = static_cast<int>(std::lround(base * pattern[2 * (y % 4) + (x % 2)]));
            if (f == fourcc::Y800) {
                im.at(0, x, y) = static_cast<uint8_t>(v);
            } else {
                im.at<uint16_t>(0, x, y) = static_cast<uint16_t>(v);
            }
        }
    }
    return im;
}

TEST(PixelFix, ScratchSize) {
    EXPECT_EQ(pf::get_scratch_space_size(img::make_img_type(fourcc::Y800, {1920, 1080})), 270440u);
    EXPECT_EQ(pf::get_scratch_space_size(img::make_img_type(fourcc::Y16, {0, 0})), 8780u);
    EXPECT_EQ(pf::get_scratch_space_size(img::make_img_type(fourcc::Y800, {7, 9})),
              (1 + 1) * (1 + 1) * 4 + 8776u);
}

TEST(PixelFix, UniformImageUnchanged) {
    for (fourcc f : {fourcc::Y800, fourcc::Y16}) {
        for (kernel k : {&pf::apply_pixelfix_inplace_c, &pf::apply_pixelfix_inplace_sse4_1_v0}) {
            test_image im(f, 16, 16);
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    if (f == fourcc::Y800) {
                        im.at(0, x, y) = 123;
                    } else {
                        im.at<uint16_t>(0, x, y) = 31000;
                    }
                }
            }
            const test_image before = im;
            run(k, im);
            EXPECT_EQ(im.bytes(), before.bytes());
        }
    }
}

TEST(PixelFix, PatternLiftedToBrightestPosition) {
    for (fourcc f : {fourcc::Y800, fourcc::Y16}) {
        const int base = f == fourcc::Y800 ? 150 : 150 * 256;
        for (kernel k : {&pf::apply_pixelfix_inplace_c, &pf::apply_pixelfix_inplace_sse4_1_v0}) {
            test_image im = patterned(f, 64, 32, base);
            run(k, im);
            for (int y = 0; y < 32; ++y) {
                for (int x = 0; x < 64; ++x) {
                    const int v = f == fourcc::Y800 ? im.at(0, x, y) : im.at<uint16_t>(0, x, y);
                    ASSERT_NEAR(v, base, 1) << x << " " << y;
                }
            }
        }
    }
}

TEST(PixelFix, SizeRules) {
    // Width 6, height 8: the SSE4.1 kernel leaves it, the portable one corrects it.
    test_image a = patterned(fourcc::Y800, 6, 8, 100);
    const test_image before = a;
    run(&pf::apply_pixelfix_inplace_sse4_1_v0, a);
    EXPECT_EQ(a.bytes(), before.bytes());
    run(&pf::apply_pixelfix_inplace_c, a);
    EXPECT_NE(a.bytes(), before.bytes());
    // Width 10: the last block column is 2 wide and corrected like the others.
    test_image b = patterned(fourcc::Y800, 10, 8, 100);
    run(&pf::apply_pixelfix_inplace_c, b);
    for (int y = 0; y < 8; ++y) {
        EXPECT_NEAR(b.at(0, 8, y), 100, 1);
        EXPECT_NEAR(b.at(0, 9, y), 100, 1);
    }
    // Odd width, height not a multiple of 4: nothing.
    for (auto [w, h] : {std::pair{7, 8}, {8, 6}}) {
        test_image c = patterned(fourcc::Y800, w, h, 100);
        const test_image cb = c;
        run(&pf::apply_pixelfix_inplace_c, c);
        run(&pf::apply_pixelfix_inplace_sse4_1_v0, c);
        EXPECT_EQ(c.bytes(), cb.bytes());
    }
}

TEST(PixelFix, UnchangedCases) {
    // Every block at 240 or above: all gains 1.
    test_image bright(fourcc::Y800, 16, 8);
    for (auto& v : bright.bytes()) {
        v = 250;
    }
    bright.at(0, 1, 1) = 245;
    const test_image bb = bright;
    run(&pf::apply_pixelfix_inplace_c, bright);
    EXPECT_EQ(bright.bytes(), bb.bytes());
    // Other formats.
    test_image raw = patterned(fourcc::Y800, 16, 8, 100);
    auto d = raw.desc();
    d.type = fourcc::RAW1;
    const test_image rb = raw;
    scratch s(raw.type());
    pf::apply_pixelfix_inplace_c(d, s.mem.get(), s.size);
    pf::apply_pixelfix_inplace_sse4_1_v0(d, s.mem.get(), s.size);
    EXPECT_EQ(raw.bytes(), rb.bytes());
    // Too little scratch: nothing is touched.
    test_image small = patterned(fourcc::Y800, 16, 8, 100);
    const test_image sb = small;
    pf::apply_pixelfix_inplace_c(small.desc(), s.mem.get(), s.size - 1);
    EXPECT_EQ(small.bytes(), sb.bytes());
}

TEST(PixelFix, FewBlocksTakeFrameMeanGains) {
    test_image im = patterned(fourcc::Y800, 32, 16, 100); // one class, 16 blocks
    scratch s(im.type());
    const pfi::pixelfix_state_int* st = pfi::prepare_state(im.desc(), s.mem.get(), s.size);
    ASSERT_NE(st, nullptr);
    for (int j = 0; j < 256; ++j) {
        for (int k = 0; k < 8; ++k) {
            ASSERT_FLOAT_EQ(st->gain_sets[j][k], st->gain_sets[0][k]) << j << " " << k;
        }
    }
    EXPECT_FLOAT_EQ(st->gain_sets[0][0], 1.0f);
    EXPECT_FLOAT_EQ(st->gain_sets[0][3], 100.0f / 80.0f);
}

TEST(PixelFix, ValidClassInterpolation) {
    // More than 4096 blocks in class 3 (values 96..127), none elsewhere: classes 1, 2 lie
    // between class 0 (frame means) and class 3, classes 4..6 between 3 and 7.
    const int w = 4 * 128, h = 8 * 33; // 4224 blocks
    test_image im = patterned(fourcc::Y800, w, h, 110);
    scratch s(im.type());
    const pfi::pixelfix_state_int* st = pfi::prepare_state(im.desc(), s.mem.get(), s.size);
    ASSERT_NE(st, nullptr);
    EXPECT_TRUE(st->classes[3].valid);
    EXPECT_FALSE(st->classes[2].valid);
    EXPECT_EQ(st->classes[3].count, 4224u);
    // All classes hold the same means, so every set carries the same gains.
    for (int j : {0, 40, 100, 200, 255}) {
        EXPECT_NEAR(st->gain_sets[j][3], st->gain_sets[100][3], 1e-5f);
    }
}

// A gain times a 16-bit sample can pass 2^31: the dark block (0, 0) sets the frame means, in
// which position 0 is 1 and the others 60000, so the gain of position 0 is 60000; the bright
// block (1, 0), 65535 everywhere and above class 6, takes the frame-mean gains. Both kernels
// give its position-0 samples the largest value, not 0, and agree everywhere.
TEST(PixelFix, ProductsBeyondTheIntegerRangeSaturateInBothKernels) {
    auto frame = [] {
        test_image im(fourcc::Y16, 8, 8);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const bool position0 = (y % 4) == 0 && (x % 2) == 0;
                im.at<uint16_t>(0, x, y) = x >= 4 ? 65535 : position0 ? 1 : 60000;
            }
        }
        return im;
    };
    test_image portable = frame();
    test_image sse41 = frame();
    run(&pf::apply_pixelfix_inplace_c, portable);
    run(&pf::apply_pixelfix_inplace_sse4_1_v0, sse41);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int c = portable.at<uint16_t>(0, x, y);
            const int v = sse41.at<uint16_t>(0, x, y);
            ASSERT_NEAR(v, c, 1) << x << " " << y;
            if (x >= 4) {
                ASSERT_EQ(v, 65535) << x << " " << y;
            }
        }
    }
}

} // namespace
