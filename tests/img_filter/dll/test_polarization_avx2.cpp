// AVX2 four-angle packing of polarization mosaics: equal to the portable packing for every
// block placement, the channel order, refusals that write nothing and the getter's rules.

#include "tests/img_filter/dll/kernel_library.h"

#include "img/img_helper.h"
#include "img_filter/polarization/polarization.h"
#include "test_image.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using test_image = test_images::owned_image;
using img::fourcc;
using namespace kernel_library_test;

// The AVX2 library's general conversion slot, which also serves planar YUV; a null result means
// the library refuses the pair, and the tests below call its result only for pairs the acceptance
// table shows it serves.
img_filter::polarization::transform_func polarization_avx2_getter(const img::img_type& dst,
                                                                  const img::img_type& src) {
    return avx2_library().list.get_image_transform_func(dst, src);
}

// Each source mosaic format with the packed format it converts to; pairing a source with another
// entry's destination (P180 to PPB1) is refused.
struct pair_case {
    fourcc src, dst;
};
const pair_case k_pairs[] = {{fourcc::P180, fourcc::PPM1},
                             {fourcc::P280, fourcc::PPB1},
                             {fourcc::P116, fourcc::PPM2},
                             {fourcc::P216, fourcc::PPB2}};

// The portable packing is the reference, so any difference in value, order or untouched bytes
// fails the comparison of whole buffers.
TEST(PolarizationAvx2, MatchesThePortablePacking) {
    SKIP_WITHOUT_AVX2();
    for (const auto& p : k_pairs) {
        // 32 is the narrowest width served (30 is refused below); the list mixes multiples of 32
        // with other even widths, so the kernel's blocks end at varied places within a line.
        for (const int w : {32, 34, 40, 48, 64, 66, 100}) {
            for (const int h : {2, 4, 6}) {
                test_image src(p.src, w, h);
                // The seed is derived from the size, so each size gets different but repeatable
                // samples.
                src.fill_random_samples(uint32_t(w + h));
                // Each 2x2 cell of the source becomes one destination pixel, so the destination is
                // half as wide and half as high: 100x6 gives 50x3.
                test_image a(p.dst, w / 2, h / 2), c(p.dst, w / 2, h / 2);
                polarization_avx2_getter(a.type(), src.type())(a.desc(), src.desc());
                img_filter::polarization::get_transform_func_c(c.type(), src.type())(c.desc(),
                                                                                     src.desc());
                ASSERT_EQ(a.bytes(), c.bytes())
                    << img::fcc_to_string(p.src) << " " << w << "x" << h;
            }
        }
    }
}

// Channel 0 of pixel 0 is line 1, column 1; then line 0 column 1, line 0 column 0, line 1 column 0.
TEST(PolarizationAvx2, ChannelOrder) {
    SKIP_WITHOUT_AVX2();
    test_image src(fourcc::P180, 32, 2), dst(fourcc::PPM1, 16, 1);
    for (int x = 0; x < 32; ++x) {
        src.at(0, x, 0) = uint8_t(x);
        src.at(0, x, 1) = uint8_t(100 + x);
    }
    polarization_avx2_getter(dst.type(), src.type())(dst.desc(), src.desc());
    // For pixel 0 (k = 0) the four channels are 101, 1, 0 and 100.
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(dst.at(0, 4 * k + 0, 0), 100 + 2 * k + 1);
        EXPECT_EQ(dst.at(0, 4 * k + 1, 0), 2 * k + 1);
        EXPECT_EQ(dst.at(0, 4 * k + 2, 0), 2 * k);
        EXPECT_EQ(dst.at(0, 4 * k + 3, 0), 100 + 2 * k);
    }
}

// The packing writes nothing when a size check fails: an odd source height (the getter, which
// looks at the widths, hands out the kernel), or a destination one byte smaller than the last
// line needs.
TEST(PolarizationAvx2, RefusalsWriteNothing) {
    SKIP_WITHOUT_AVX2();
    // P180 and P116, one 8-bit and one 16-bit source.
    for (const auto& p : {k_pairs[0], k_pairs[2]}) {
        // A height of 5 has a last line without a partner; the destination is sized for the two
        // whole cell rows.
        test_image odd(p.src, 40, 5);
        odd.fill_random_samples(1);
        test_image dst(p.dst, 20, 2);
        // 0xAB marks bytes the kernel never wrote.
        std::fill(dst.bytes().begin(), dst.bytes().end(), 0xAB);
        const auto kernel = polarization_avx2_getter(dst.type(), odd.type());
        ASSERT_NE(kernel, nullptr);
        kernel(dst.desc(), odd.desc());
        EXPECT_TRUE(std::all_of(dst.bytes().begin(), dst.bytes().end(),
                                [](uint8_t b) { return b == 0xAB; }));

        // The same destination then serves an even source, so only the buffer length decides the
        // second refusal.
        test_image src(p.src, 40, 4);
        src.fill_random_samples(2);
        auto d = dst.desc();
        d.buffer_length -= 1;
        kernel(d, src.desc());
        EXPECT_TRUE(std::all_of(dst.bytes().begin(), dst.bytes().end(),
                                [](uint8_t b) { return b == 0xAB; }));
        // With the full length the write happens, which shows the sentinel check can fail.
        kernel(dst.desc(), src.desc());
        EXPECT_FALSE(std::all_of(dst.bytes().begin(), dst.bytes().end(),
                                 [](uint8_t b) { return b == 0xAB; }));
    }
}

// Refused cases: a half width of 15, an odd width, a destination of another pair or format, and
// destination sizes one off the half of the source.
TEST(PolarizationAvx2, GetterAcceptanceTable) {
    SKIP_WITHOUT_AVX2();
    struct getter_case {
        fourcc src, dst;
        int w, h, dw, dh;
        bool served;
    } cases[] = {
        {fourcc::P180, fourcc::PPM1, 32, 2, 16, 1, true},
        {fourcc::P180, fourcc::PPM1, 30, 4, 15, 2, false},
        {fourcc::P216, fourcc::PPB2, 64, 4, 32, 2, true},
        {fourcc::P116, fourcc::PPM2, 33, 4, 16, 2, false}, // odd width
        {fourcc::P180, fourcc::PPB1, 64, 4, 32, 2, false},
        {fourcc::P180, fourcc::ADI1, 64, 4, 32, 2, false},
        {fourcc::P116, fourcc::ADp2, 64, 4, 32, 2, false},
        {fourcc::P180, fourcc::PPM1, 64, 4, 32, 3, false},
        {fourcc::P180, fourcc::PPM1, 64, 4, 31, 2, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(polarization_avx2_getter(img::make_img_type(c.dst, {c.dw, c.dh}),
                                           img::make_img_type(c.src, {c.w, c.h})) != nullptr,
                  c.served)
            << img::fcc_to_string(c.src) << " to " << img::fcc_to_string(c.dst) << " " << c.w << "x"
            << c.h;
    }
}

} // namespace
