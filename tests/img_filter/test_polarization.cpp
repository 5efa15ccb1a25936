// Polarization mosaics: ADI cells in 8 and 16 bits, four angles, planar layout, the display
// modes, colour assembly, tables, and the SSE4.1 kernels against the portable ones.

#include "img_filter/polarization/polarization.h"

#include "test_image.h"

#include <gtest/gtest.h>

using test_image = test_images::owned_image;
using img::fourcc;
namespace pol = img_filter::polarization;
using vis = img::polarization_visualization;

namespace {

// The four samples of one 2x2 mosaic cell, as uniform_pattern places them: ul at even row and even
// column, ur at even row and odd column, ll at odd row and even column, lr at odd row and odd
// column.
struct cell {
    int ul, ur, ll, lr;
};

// A pattern image whose every cell is `c`.
test_image uniform_pattern(fourcc f, int w, int h, cell c) {
    // P116 and P216 get 16-bit samples and every other format 8-bit ones. The values are only
    // cast, so callers must keep them within the sample width.
    test_image im(f, w, h);
    const bool wide = f == fourcc::P116 || f == fourcc::P216;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Row parity picks the upper or lower pair, then column parity picks the left or right
            // sample. Every 2x2 cell of the image is therefore `c`.
            const int v = (y % 2 == 0) ? (x % 2 == 0 ? c.ul : c.ur) : (x % 2 == 0 ? c.ll : c.lr);
            if (wide) {
                im.at<uint16_t>(0, x, y) = static_cast<uint16_t>(v);
            } else {
                im.at(0, x, y) = static_cast<uint8_t>(v);
            }
        }
    }
    return im;
}

// Each 2x2 source cell gives one output pixel. Integer division drops an odd remainder, so a 5x5
// source gives a 2x2 destination type.
img::img_type half(const test_image& src, fourcc dst) {
    return img::make_img_type(dst, {src.width() / 2, src.height() / 2});
}

// Each row is a uniform cell with its expected ADI1 bytes. The intensity is the cell mean,
// rounded: {0,100,100,200} gives 400/4 = 100, {0,255,0,255} gives 127.5, which becomes 128, and
// {10,20,30,40} gives 25. A flat cell gives dolp 0 and angle 128.
TEST(Polarization, Adi8Cells) {
    struct row {
        cell c;
        int angle, dolp, intensity;
    } rows[] = {
        {{100, 100, 100, 100}, 128, 0, 100}, {{0, 0, 0, 0}, 128, 0, 0},
        {{0, 100, 100, 200}, 128, 179, 100}, {{200, 100, 100, 0}, 0, 179, 100},
        {{100, 200, 0, 100}, 192, 179, 100}, {{100, 0, 200, 100}, 64, 179, 100},
        {{0, 255, 0, 255}, 160, 255, 128},   {{10, 20, 30, 40}, 115, 112, 25},
    };
    for (const auto& r : rows) {
        // Width 2 is below the SSE4.1 minimum, so that getter must return null. Width 18 gives 9
        // output pixels, one more than a full run of 8.
        for (int w : {2, 16, 18}) {
            const test_image src = uniform_pattern(fourcc::P180, w, 4, r.c);
            for (auto get : {pol::get_transform_func_c, pol::get_transform_func_sse41}) {
                const auto k = get(half(src, fourcc::ADI1), src.type());
                if (w < 16 && get == pol::get_transform_func_sse41) {
                    EXPECT_EQ(k, nullptr);
                    continue;
                }
                ASSERT_NE(k, nullptr);
                test_image dst(fourcc::ADI1, w / 2, 2);
                k(dst.desc(), src.desc());
                for (int j = 0; j < w / 2; ++j) {
                    ASSERT_EQ(dst.at(0, 4 * j, 1), r.angle)
                        << r.c.ul << "," << r.c.ur << " w=" << w;
                    ASSERT_EQ(dst.at(0, 4 * j + 1, 1), r.dolp);
                    ASSERT_EQ(dst.at(0, 4 * j + 2, 1), r.intensity);
                    ASSERT_EQ(dst.at(0, 4 * j + 3, 1), 0);
                }
            }
        }
    }
}

// These are the same checks in 16 bits. The intensity is again the rounded mean: {0,65535,0,65535}
// sums to 131070, and 131070/4 = 32767.5, which becomes 32768. The flat cells keep angle 32768 and
// dolp 0.
TEST(Polarization, Adi16Cells) {
    struct row {
        cell c;
        int angle, dolp, intensity;
    } rows[] = {{{0, 20000, 20000, 40000}, 32768, 46340, 20000},
                {{40000, 20000, 20000, 0}, 0, 46340, 20000},
                {{0, 65535, 0, 65535}, 40960, 65535, 32768},
                {{0, 0, 0, 0}, 32768, 0, 0},
                {{1000, 1000, 1000, 1000}, 32768, 0, 1000}};
    for (const auto& r : rows) {
        const test_image src = uniform_pattern(fourcc::P116, 16, 2, r.c);
        for (auto get : {pol::get_transform_func_c, pol::get_transform_func_sse41}) {
            test_image dst(fourcc::ADI2, 8, 1);
            get(half(src, fourcc::ADI2), src.type())(dst.desc(), src.desc());
            // The portable kernel must match exactly, while the SSE4.1 kernel may be off by 1. For
            // the angle, a difference of 65536 minus the tolerance also passes, so 0 and 65535
            // count as neighbours.
            const int tol = get == pol::get_transform_func_c ? 0 : 1;
            for (int j = 0; j < 8; ++j) {
                const int a = dst.at<uint16_t>(0, 4 * j, 0);
                EXPECT_TRUE(std::abs(a - r.angle) <= tol || std::abs(a - r.angle) >= 65536 - tol)
                    << a;
                EXPECT_NEAR(dst.at<uint16_t>(0, 4 * j + 1, 0), r.dolp, tol);
                EXPECT_EQ(dst.at<uint16_t>(0, 4 * j + 2, 0), r.intensity);
                EXPECT_EQ(dst.at<uint16_t>(0, 4 * j + 3, 0), 0);
            }
        }
    }
}

// PPM and PPB destinations hold the four samples of a cell as four channels of one pixel. The
// 8-bit pairs are P180 to PPM1 and P280 to PPB1, and the 16-bit pairs are P116 to PPM2 and P216 to
// PPB2.
TEST(Polarization, FourAngles) {
    const cell c{10, 20, 30, 40};
    for (auto [src_f, dst_f] : {std::pair{fourcc::P180, fourcc::PPM1},
                                {fourcc::P280, fourcc::PPB1},
                                {fourcc::P116, fourcc::PPM2},
                                {fourcc::P216, fourcc::PPB2}}) {
        const test_image src = uniform_pattern(src_f, 16, 2, c);
        for (auto get : {pol::get_transform_func_c, pol::get_transform_func_sse41}) {
            const auto k = get(half(src, dst_f), src.type());
            ASSERT_NE(k, nullptr);
            test_image dst(dst_f, 8, 1);
            k(dst.desc(), src.desc());
            const bool wide = src_f == fourcc::P116 || src_f == fourcc::P216;
            // The cell {ul,ur,ll,lr} = {10,20,30,40} must come out as lr, ur, ul, ll.
            const int expect[4] = {40, 20, 10, 30};
            for (int ch = 0; ch < 4; ++ch) {
                // Pixel 7 is the last of the 8 output pixels, so this checks the end of the row.
                const int v = wide ? dst.at<uint16_t>(0, 4 * 7 + ch, 0) : dst.at(0, 4 * 7 + ch, 0);
                EXPECT_EQ(v, expect[ch]);
            }
        }
    }
}

// A source format pairs only with particular destinations. ADI1 accepts P180 but not P280, and
// PPB1 refuses P180. The destination must be exactly half the source: 2x3 from 4x4 and 0x0 from
// 1x1 are refused, and so is a BGR4 destination.
TEST(Polarization, GetterPairsAndSizes) {
    const auto t = [](fourcc f, int w, int h) { return img::make_img_type(f, {w, h}); };
    EXPECT_EQ(pol::get_transform_func_c(t(fourcc::ADI1, 2, 2), t(fourcc::P180, 4, 4)),
              &pol::c::transform_polpattern_to_ADI_MONO8);
    EXPECT_EQ(pol::get_transform_func_c(t(fourcc::ADI1, 2, 2), t(fourcc::P280, 4, 4)), nullptr);
    EXPECT_EQ(pol::get_transform_func_c(t(fourcc::ADp1, 2, 2), t(fourcc::P280, 4, 4)),
              &pol::c::transform_polpattern_to_ADI8_planar);
    EXPECT_EQ(pol::get_transform_func_c(t(fourcc::PPB1, 2, 2), t(fourcc::P180, 4, 4)), nullptr);
    EXPECT_EQ(pol::get_transform_func_c(t(fourcc::PPB2, 2, 2), t(fourcc::P216, 4, 4)),
              &pol::c::transform_polpattern_to_ANGLES_PACKED16);
    EXPECT_EQ(pol::get_transform_func_c(t(fourcc::ADp2, 2, 2), t(fourcc::P216, 4, 4)),
              &pol::c::transform_polpattern_to_ADI16_planar);
    EXPECT_EQ(pol::get_transform_func_c(t(fourcc::ADI2, 2, 2), t(fourcc::P116, 4, 4)),
              &pol::c::transform_polpattern_to_ADI_MONO16);
    EXPECT_EQ(pol::get_transform_func_c(t(fourcc::ADI1, 2, 3), t(fourcc::P180, 4, 4)), nullptr);
    EXPECT_EQ(pol::get_transform_func_c(t(fourcc::ADI1, 0, 0), t(fourcc::P180, 1, 1)), nullptr);
    EXPECT_EQ(pol::get_transform_func_c(t(fourcc::BGR4, 2, 2), t(fourcc::P180, 4, 4)), nullptr);
    EXPECT_EQ(pol::get_transform_func_sse41(t(fourcc::ADI1, 7, 2), t(fourcc::P180, 14, 4)),
              nullptr);
    EXPECT_EQ(pol::get_transform_func_sse41(t(fourcc::ADI1, 8, 2), t(fourcc::P180, 16, 4)),
              &pol::sse41::transform_polpattern_to_ADI_MONO8);
    // An odd source passes the getter but the kernel writes nothing.
    test_image odd(fourcc::P180, 5, 5);
    // The test relies on a fresh test_image being all zeros. Any byte the kernel wrote would then
    // show up against the zero vector below.
    odd.fill_random_samples(1);
    test_image dst(fourcc::ADI1, 2, 2);
    // The getter looks only at types, and 5/2 = 2, so it accepts the 5x5 source for a 2x2
    // destination.
    const auto k = pol::get_transform_func_c(dst.type(), odd.type());
    ASSERT_NE(k, nullptr);
    k(dst.desc(), odd.desc());
    EXPECT_EQ(dst.bytes(), std::vector<uint8_t>(dst.bytes().size(), 0));
    // A destination smaller than its buffer length claims: nothing written.
    test_image src(fourcc::P180, 4, 4);
    src.fill_random_samples(2);
    test_image small(fourcc::ADI1, 2, 2);
    auto d = small.desc();
    // The buffer is now one byte shorter than two lines of the 2x2 ADI1 destination need.
    d.buffer_length -= 1;
    k(d, src.desc());
    EXPECT_EQ(small.bytes(), std::vector<uint8_t>(small.bytes().size(), 0));
}

// Vector implementations against the portable ones on random patterns.
TEST(Polarization, Sse41MatchesPortable) {
    // Every source and destination pair that both getters accept is listed here, so the two
    // kernels can be compared on each one.
    const std::pair<fourcc, fourcc> pairs[] = {
        {fourcc::P180, fourcc::ADI1}, {fourcc::P180, fourcc::PPM1}, {fourcc::P280, fourcc::PPB1},
        {fourcc::P116, fourcc::PPM2}, {fourcc::P216, fourcc::PPB2}, {fourcc::P116, fourcc::ADI2}};
    // Widths that are not multiples of 16 leave a tail after the full vector runs. The tail is
    // compared along with the rest of the row.
    for (int w : {16, 18, 30, 34, 64, 70}) {
        for (const auto& [sf, df] : pairs) {
            test_image src(sf, w, 6, 6);
            src.fill_random_samples(static_cast<uint32_t>(w));
            test_image a(df, w / 2, 3), b(df, w / 2, 3, 4);
            pol::get_transform_func_c(a.type(), src.type())(a.desc(), src.desc());
            pol::get_transform_func_sse41(b.type(), src.type())(b.desc(), src.desc());
            const bool adi16 = df == fourcc::ADI2;
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < w / 2; ++x) {
                    for (int ch = 0; ch < 4; ++ch) {
                        int va, vb;
                        // A 64-bit destination pixel holds four 16-bit channels. Any other size is
                        // read as four bytes.
                        if (img::get_bits_per_pixel(df) == 64) {
                            va = a.at<uint16_t>(0, 4 * x + ch, y);
                            vb = b.at<uint16_t>(0, 4 * x + ch, y);
                        } else {
                            va = a.at(0, 4 * x + ch, y);
                            vb = b.at(0, 4 * x + ch, y);
                        }
                        const int diff = std::abs(va - vb);
                        // In ADI2 the angle may differ by 1 or wrap from 0 to 65535, and the other
                        // channels may differ by 1. Every 8-bit destination must match byte for
                        // byte.
                        if (adi16 && ch == 0) {
                            ASSERT_TRUE(diff <= 1 || diff == 65535)
                                << w << " " << x << " " << va << " " << vb;
                        } else if (adi16) {
                            ASSERT_LE(diff, 1) << w << " " << x << " ch" << ch;
                        } else {
                            ASSERT_EQ(va, vb)
                                << w << " " << x << " ch" << ch << " " << img::to_uint(df);
                        }
                    }
                }
            }
        }
    }
}

// Planar ADI: four planes one after another from the plane-0 pointer, all with its pitch.
TEST(Polarization, PlanarLayout) {
    // A 640x480 source gives 320x240 planes with a pitch of 320 bytes for 8-bit and 640 for
    // 16-bit. The buffer is filled with 0xee, so any byte the kernel skips stands out.
    for (bool wide : {false, true}) {
        const int w = 640, h = 480;
        const fourcc sf = wide ? fourcc::P116 : fourcc::P180;
        const fourcc df = wide ? fourcc::ADp2 : fourcc::ADp1;
        const cell c{0, 100, 100, 200};
        const test_image src = uniform_pattern(sf, w, h, c);
        for (auto get : {pol::get_transform_func_c, pol::get_transform_func_sse41}) {
            const int pitch = wide ? 640 : 320;
            std::vector<uint8_t> buf(static_cast<size_t>(pitch) * 240 * 4, 0xee);
            img::img_descriptor d{};
            d.type = df;
            d.dim = {320, 240};
            d.buffer_length = static_cast<uint32_t>(buf.size());
            d.planes[0] = {buf.data(), pitch};
            get(half(src, df), src.type())(d, src.desc());
            // One 8-bit plane is 320 × 240 = 76800 bytes. The planes therefore start at 0, 76800,
            // 153600 and 230400 and hold angle 128, dolp 179, intensity 100 and 0. The final byte
            // being 0 shows that the whole fourth plane was written.
            const size_t plane = static_cast<size_t>(pitch) * 240;
            if (!wide) {
                EXPECT_EQ(plane, 76800u);
                EXPECT_EQ(buf[0], 128);
                EXPECT_EQ(buf[76800], 179);
                EXPECT_EQ(buf[153600], 100);
                EXPECT_EQ(buf[230400], 0);
                EXPECT_EQ(buf[buf.size() - 1], 0);
            } else {
                uint16_t v[4];
                for (int p = 0; p < 4; ++p) {
                    // Each read takes the last pixel, x = 319, of one plane. That pixel sits 2 ×
                    // 319 bytes into the plane's first line.
                    std::memcpy(&v[p], &buf[p * plane + 2 * 319], 2);
                }
                EXPECT_NEAR(v[0], 32768, 1);
                EXPECT_NEAR(v[1], 200 * 46340.2429 / 200 + 0.5, 1);
                EXPECT_EQ(v[2], 100);
                EXPECT_EQ(v[3], 0);
            }
        }
    }
}

// In minimum mode a Y800 destination gets the smallest sample of each cell, so {10,20,30,40} gives
// 10 and a flat 77 gives 77. The same kernel also writes ADI1 in angle mode. There the
// {0,100,100,200} cell has 255 in its third byte, where the ADI transform gives 100.
TEST(PolarizationVis, Modes) {
    for (auto get : {pol::get_transform_vis_func_c, pol::get_transform_vis_func_sse41}) {
        const test_image src = uniform_pattern(fourcc::P180, 64, 4, {10, 20, 30, 40});
        test_image dst(fourcc::Y800, 32, 2);
        const auto k = get(dst.type(), src.type());
        ASSERT_NE(k, nullptr);
        k(dst.desc(), src.desc(), vis::minimum);
        EXPECT_EQ(dst.at(0, 31, 1), 10);
        const test_image flat = uniform_pattern(fourcc::P180, 64, 4, {77, 77, 77, 77});
        k(dst.desc(), flat.desc(), vis::minimum);
        EXPECT_EQ(dst.at(0, 5, 0), 77);

        const test_image adx_src = uniform_pattern(fourcc::P180, 64, 4, {0, 100, 100, 200});
        test_image adx(fourcc::ADI1, 32, 2);
        k(adx.desc(), adx_src.desc(), vis::angle_of_linear_polarization);
        EXPECT_EQ(adx.at(0, 4 * 31, 1), 128);
        EXPECT_EQ(adx.at(0, 4 * 31 + 1, 1), 179);
        EXPECT_EQ(adx.at(0, 4 * 31 + 2, 1), 255);
        EXPECT_EQ(adx.at(0, 4 * 31 + 3, 1), 0);

        // Modes 0, 1 and 5 leave the destination untouched.
        test_image untouched(fourcc::Y800, 32, 2);
        // These mode numbers are cast into the enumeration directly. The whole destination must
        // stay at its starting zeros.
        for (int m : {0, 1, 5}) {
            k(untouched.desc(), src.desc(), static_cast<vis>(m));
        }
        EXPECT_EQ(untouched.bytes(), std::vector<uint8_t>(64, 0));
    }
}

// The source is ADI1 with only the dolp `d` and the intensity `i` set. The scalar column fits
// i·(255−d)/255 rounded: 200·127/255 ≈ 99.6 gives 100, and 255·254/255 = 254. The SSE4.1 column
// may exceed it by 1, as 255 against 254 and 1 against 0 show.
TEST(PolarizationVis, ReducedReflection) {
    struct row {
        int d, i, scalar, simd;
    } rows[] = {{128, 200, 100, 100}, {0, 200, 200, 200}, {1, 255, 254, 255}, {255, 255, 0, 1}};
    for (const auto& r : rows) {
        test_image src(fourcc::ADI1, 64, 2);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 64; ++x) {
                src.at(0, 4 * x + 1, y) = static_cast<uint8_t>(r.d);
                src.at(0, 4 * x + 2, y) = static_cast<uint8_t>(r.i);
            }
        }
        test_image a(fourcc::Y800, 64, 2), b(fourcc::Y800, 64, 2);
        pol::get_transform_vis_func_c(a.type(), src.type())(a.desc(), src.desc(),
                                                            vis::reduced_reflection);
        pol::get_transform_vis_func_sse41(b.type(), src.type())(b.desc(), src.desc(),
                                                                vis::reduced_reflection);
        // Pixel 63 of row 1 and pixel 0 of row 0 cover both ends of the image.
        EXPECT_EQ(a.at(0, 63, 1), r.scalar);
        EXPECT_EQ(b.at(0, 63, 1), r.simd);
        EXPECT_EQ(b.at(0, 0, 0), r.simd);
    }
}

// Both vis getters accept P180, P280, ADI1 and ADC1 sources. The SSE4.1 getter needs a source at
// least 64 wide, and the portable one refuses P116.
TEST(PolarizationVis, SizesAndSources) {
    const auto t = [](fourcc f, int w, int h) { return img::make_img_type(f, {w, h}); };
    for (fourcc f : {fourcc::P180, fourcc::P280, fourcc::ADI1, fourcc::ADC1}) {
        EXPECT_NE(pol::get_transform_vis_func_c(t(fourcc::Y800, 1, 1), t(f, 4, 4)), nullptr);
        EXPECT_EQ(pol::get_transform_vis_func_sse41(t(fourcc::Y800, 1, 1), t(f, 63, 4)), nullptr);
        EXPECT_NE(pol::get_transform_vis_func_sse41(t(fourcc::Y800, 1, 1), t(f, 64, 4)), nullptr);
    }
    EXPECT_EQ(pol::get_transform_vis_func_c(t(fourcc::Y800, 1, 1), t(fourcc::P116, 4, 4)), nullptr);
    // 4x4 pattern, mode 3: a 2x2 destination; 5x4: nothing in modes 2 and 3.
    const test_image src = uniform_pattern(fourcc::P180, 4, 4, {9, 8, 7, 6});
    test_image dst(fourcc::Y800, 2, 2);
    pol::c::transform_polpattern_to_viz(dst.desc(), src.desc(), vis::minimum);
    // The minimum of {9,8,7,6} is 6 in every one of the 4 destination bytes.
    EXPECT_EQ(dst.bytes(), std::vector<uint8_t>(4, 6));
    test_image odd(fourcc::P180, 5, 4);
    odd.fill_random_samples(3);
    test_image od(fourcc::ADI1, 2, 2);
    pol::c::transform_polpattern_to_viz(od.desc(), odd.desc(), vis::minimum);
    pol::c::transform_polpattern_to_viz(od.desc(), odd.desc(), vis::angle_of_linear_polarization);
    EXPECT_EQ(od.bytes(), std::vector<uint8_t>(od.bytes().size(), 0));
}

// For widths of 64 and more, including 66 and 100 with a tail, the two vis kernels must produce
// identical bytes in both modes.
TEST(PolarizationVis, Sse41MatchesPortable) {
    for (int w : {64, 66, 100}) {
        test_image src(fourcc::P180, w, 6, 2);
        src.fill_random_samples(static_cast<uint32_t>(w));
        for (vis m : {vis::angle_of_linear_polarization, vis::minimum}) {
            const fourcc df = m == vis::minimum ? fourcc::Y800 : fourcc::ADI1;
            test_image a(df, w / 2, 3), b(df, w / 2, 3);
            pol::c::transform_polpattern_to_viz(a.desc(), src.desc(), m);
            pol::sse41::transform_polpattern_to_viz(b.desc(), src.desc(), m);
            EXPECT_EQ(a.bytes(), b.bytes()) << w;
        }
    }
}

// An ADC1 pixel is 8 bytes. It holds the Y800 value, then the first three bytes of each BGR4 pixel
// in reverse order, then 0. The fourth BGR4 bytes are set to x and 255 − x so that any leak into
// the output would show.
TEST(PolarizationAccu, ColourAssembly) {
    // First 160, second (10, 20, 30, 255), third (40, 50, 60, 255) -> 160 30 20 10 60 50 40 0.
    for (int w : {4, 5, 9}) {
        for (auto get : {pol::get_transform_pol_accu_c, pol::get_transform_pol_accu_sse41}) {
            test_image first(fourcc::Y800, w, 2), second(fourcc::BGR4, w, 2),
                third(fourcc::BGR4, w, 2);
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < w; ++x) {
                    first.at(0, x, y) = 160;
                    const uint8_t s[4] = {10, 20, 30, static_cast<uint8_t>(x)};
                    const uint8_t t[4] = {40, 50, 60, static_cast<uint8_t>(255 - x)};
                    std::memcpy(&second.at(0, 4 * x, y), s, 4);
                    std::memcpy(&third.at(0, 4 * x, y), t, 4);
                }
            }
            test_image dst(fourcc::ADC1, w, 2);
            get(dst.type())(dst.desc(), first.desc(), second.desc(), third.desc());
            const uint8_t expect[8] = {160, 30, 20, 10, 60, 50, 40, 0};
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < w; ++x) {
                    ASSERT_EQ(0, std::memcmp(dst.ptr(0, 8 * x, y), expect, 8)) << w << " " << x;
                }
            }
        }
    }
}

// An ADC2 pixel holds 8 16-bit values. Value 0 is the Y16 sample, and values 1 and 4 are channel 2
// of the second and third RGB6 pixels. The last value of each pixel is 0. The odd widths 3 and 5
// check the SSE4.1 tail.
TEST(PolarizationAccu, SixteenBitBothModulesAgree) {
    for (int w : {2, 3, 5}) {
        test_image first(fourcc::Y16, w, 3), second(fourcc::RGB6, w, 3), third(fourcc::RGB6, w, 3);
        first.fill_random_samples(1);
        second.fill_random_samples(2);
        third.fill_random_samples(3);
        test_image a(fourcc::ADC2, w, 3), b(fourcc::ADC2, w, 3);
        pol::get_transform_pol_accu_c(a.type())(a.desc(), first.desc(), second.desc(),
                                                third.desc());
        pol::get_transform_pol_accu_sse41(b.type())(b.desc(), first.desc(), second.desc(),
                                                    third.desc());
        EXPECT_EQ(a.bytes(), b.bytes());
        EXPECT_EQ(a.at<uint16_t>(0, 0, 0), first.at<uint16_t>(0, 0, 0));
        EXPECT_EQ(a.at<uint16_t>(0, 1, 0), second.at<uint16_t>(0, 2, 0));
        EXPECT_EQ(a.at<uint16_t>(0, 4, 0), third.at<uint16_t>(0, 2, 0));
        EXPECT_EQ(a.at<uint16_t>(0, 8 * (w - 1) + 7, 2), 0);
    }
}

// ADI1 is no accumulation destination. The SSE4.1 getter refuses ADC1 at width 3 and ADC2 at width
// 1, while the portable getter takes ADC1 at width 1.
TEST(PolarizationAccu, RefusalsWriteNothing) {
    const auto t = [](fourcc f, int w) { return img::make_img_type(f, {w, 2}); };
    EXPECT_EQ(pol::get_transform_pol_accu_c(t(fourcc::ADI1, 8)), nullptr);
    EXPECT_EQ(pol::get_transform_pol_accu_sse41(t(fourcc::ADC1, 3)), nullptr);
    EXPECT_EQ(pol::get_transform_pol_accu_sse41(t(fourcc::ADC2, 1)), nullptr);
    EXPECT_EQ(pol::get_transform_pol_accu_c(t(fourcc::ADC1, 1)),
              &pol::c::transform_pol_accu_adi_rgb8_c);

    test_image first(fourcc::Y800, 6, 2), second(fourcc::BGR4, 6, 2), third(fourcc::BGR4, 6, 2);
    first.fill_random_samples(1);
    second.fill_random_samples(2);
    third.fill_random_samples(3);
    test_image dst(fourcc::ADC1, 6, 2);
    auto d = dst.desc();
    // A pitch of 47 is one byte short of the 8 × 6 = 48 bytes a line needs, so the kernel must
    // leave the buffer as it is.
    d.planes[0].pitch = 8 * 6 - 1; // below 8W
    pol::c::transform_pol_accu_adi_rgb8_c(d, first.desc(), second.desc(), third.desc());
    EXPECT_EQ(dst.bytes(), std::vector<uint8_t>(dst.bytes().size(), 0));
    // A colour image smaller than the first source.
    test_image small(fourcc::BGR4, 5, 2);
    pol::c::transform_pol_accu_adi_rgb8_c(dst.desc(), first.desc(), small.desc(), third.desc());
    EXPECT_EQ(dst.bytes(), std::vector<uint8_t>(dst.bytes().size(), 0));
}

// The centre pointer is 256 × 512 + 256 entries into the table, so both arguments can range from
// −255 to 255. The loop checks the table against the direct computations on a grid. x steps by 17
// from −255 and reaches 255 exactly, after 30 steps.
TEST(PolarizationHelper, Tables) {
    using H = PolarizationToADIHelper;
    EXPECT_EQ(H::angleLinearity(0, 0).angle, 128);
    EXPECT_EQ(H::angleLinearity(-255, 0).angle, 0);
    EXPECT_EQ(H::angleLinearity(255, 255).linearity, 255);
    EXPECT_EQ(H::m_angleLinearityLUTCenterPtr, H::m_angleLinearityLUT.get() + 256 * 512 + 256);
    EXPECT_EQ(H::linearityDivision(0, 100), 0);
    EXPECT_EQ(H::linearityDivision(200, 141), 179);
    EXPECT_EQ(H::linearityDivision(1, 255), 255);
    for (int x = -255; x <= 255; x += 17) {
        for (int y = -255; y <= 255; y += 13) {
            ASSERT_EQ(H::angleLinearity(x, y).angle, H::computeAngle(x, y));
            ASSERT_EQ(H::angleLinearity(x, y).linearity, H::computeLinearity(x, y));
        }
    }
}

} // namespace
