// The 2x2 box smoothing of 8-bit mono images, portable against its definition and the vector
// kernel against the portable one.

#include "img_filter/smooth/smooth_2x2.h"

#include "test_image.h"

#include <gtest/gtest.h>

using test_image = test_images::owned_image;
using img::fourcc;
namespace sm = img_filter::smooth_2x2;

namespace {

// Reference: every output from the input as it was before the call.
test_image reference(const test_image& in) {
    // Starting from a copy leaves the last column and the last line, which the loops never reach,
    // at their input values. All reads come from `in`, so each output uses unsmoothed neighbours
    // even after earlier outputs have been written.
    test_image out = in;
    for (int y = 0; y + 1 < in.height(); ++y) {
        for (int x = 0; x + 1 < in.width(); ++x) {
            // Mean of the 2x2 block, rounded to nearest by adding 2 before the shift. For example,
            // samples 0, 4, 8, 12 sum to 24, then 26 >> 2 gives 6.
            out.at(0, x, y) =
                static_cast<uint8_t>((in.at(0, x, y) + in.at(0, x + 1, y) + in.at(0, x, y + 1) +
                                      in.at(0, x + 1, y + 1) + 2) >>
                                     2);
        }
    }
    return out;
}

TEST(Smooth2x2, PortableMatchesDefinition) {
    // Width 1 or height 1 leaves no full block, so the reference loops run zero times and the
    // kernel must leave the image unchanged.
    for (auto [w, h] : {std::pair{1, 5}, {5, 1}, {2, 3}, {7, 4}, {40, 6}}) {
        test_image im(fourcc::Y800, w, h, 3);
        im.fill_random_samples(static_cast<uint32_t>(w * h));
        const test_image expected = reference(im);
        sm::apply_y8_c(im.desc());
        EXPECT_EQ(im.bytes(), expected.bytes()) << w << "x" << h;
    }
}

// A 2x2 frame has exactly one full block, at (0,0): (0+4+8+12+2)>>2 = 26>>2 = 6. The last column
// and the last line keep their input values.
TEST(Smooth2x2, WidthTwoChangesOnlyColumnZero) {
    test_image im(fourcc::Y800, 2, 2);
    im.bytes() = {0, 4, 8, 12};
    sm::apply_y8_c(im.desc());
    EXPECT_EQ(im.bytes(), (std::vector<uint8_t>{6, 4, 8, 12}));
}

TEST(Smooth2x2, VectorRoundsUpByAtMostOne) {
    // samples 0, 1 on line y and 0, 0 on line y + 1: scalar 0, vector 1.
    test_image im(fourcc::Y800, 32, 2);
    im.at(0, 1, 0) = 1;
    test_image v = im;
    // The same single nonzero sample goes through both kernels. Only the vector kernel may round a
    // sum of 1 up to 1; the portable kernel gives (1+2)>>2 = 0.
    sm::apply_y8_c(im.desc());
    sm::apply_y8_ssse3(v.desc());
    EXPECT_EQ(im.at(0, 0, 0), 0);
    EXPECT_EQ(v.at(0, 0, 0), 1);
}

TEST(Smooth2x2, VectorAgainstPortable) {
    for (int w : {31, 32, 33, 47, 48, 49, 64, 100}) {
        test_image im(fourcc::Y800, w, 5, 2);
        im.fill_random_samples(static_cast<uint32_t>(w));
        const test_image before = im;
        test_image v = im;
        sm::apply_y8_c(im.desc());
        sm::apply_y8_ssse3(v.desc());
        // These are the columns the vector kernel may change. Worked values: w=49 gives
        // n=(49-33)/16+1=2 and vector_end=40; w=33 gives 24; w=32 gives 8; w=31 gives 0.
        const int n = w == 32 ? 0 : (w - 33) / 16 + 1;
        const int vector_end = w < 32 ? 0 : 16 * n + 8;
        for (int y = 0; y < 5; ++y) {
            // x runs two past the width, so the bytes beyond the line, created by the
            // constructor's last argument, are compared as well and must match exactly.
            for (int x = 0; x < w + 2; ++x) {
                const int d = v.at(0, x, y) - im.at(0, x, y);
                // Only columns below vector_end on the first four lines may differ, and then only
                // by a round-up of one. The fifth line has no line below it and is never written.
                if (x < vector_end && y < 4) {
                    ASSERT_TRUE(d == 0 || d == 1) << w << " " << x << " " << y;
                } else {
                    ASSERT_EQ(d, 0) << w << " " << x << " " << y;
                }
            }
            // last column and padding unchanged
            EXPECT_EQ(v.at(0, w - 1, y), before.at(0, w - 1, y));
        }
    }
}

TEST(Smooth2x2, UniformStaysUniform) {
    for (int w : {10, 32, 57}) {
        test_image a(fourcc::Y800, w, 4);
        for (auto& b : a.bytes()) {
            // 201 survives exactly in both kernels: 4*201+2 = 806, and 806 >> 2 = 201. Any
            // rounding bias would move it.
            b = 201;
        }
        test_image b = a;
        sm::apply_y8_c(a.desc());
        sm::apply_y8_ssse3(b.desc());
        for (auto x : a.bytes()) {
            ASSERT_EQ(x, 201);
        }
        for (auto x : b.bytes()) {
            ASSERT_EQ(x, 201);
        }
    }
}

} // namespace
