// Images of every pixel format through the texture program, compared with CPU references;
// texture shapes; pixel buffers.
#include "zorgx/opengl/gl_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "base/pixmap.h"
#include "gl_test_support.h"
#include "zorgx/opengl/gl_error.h"
#include "zorgx/opengl/gl_shader.h"
#include "zorgx/opengl/pixelbuffer.h"

#if defined(CALIQO_HAVE_IMAGEUTIL)
#include "imageutil/image.h"
#endif
#if defined(CALIQO_HAVE_IMG_FILTER)
#include "bayer_fixture.h"
#endif

namespace {

using zorgx::PixelFormat;
using zorgx::OpenGL::glImage;
using zorgx::OpenGL::Pixelbuffer;

// Draws an image's pixels 1:1 (pixel-exact) at the top-left of the target and reads back the
// covered pixels as R, G, B per pixel.
class GlImageTest : public GlTest {
protected:
    // Returns w * h colours in line order. The image must fit the target, since the read-back uses
    // the fixture's width as its stride. The image lives only for this call.
    std::vector<std::array<int, 3>> draw(PixelFormat format, int w, int h,
                                         const std::vector<std::uint8_t>& bytes, int pitch) {
        auto image = graphics->createImage(w, h, format, zorgx::TX_DEFAULT);
        // The cast only satisfies updateContent's non-const pointer; bytes is laid out with the
        // given pitch.
        image->updateContent(const_cast<std::uint8_t*>(bytes.data()), w, h, pitch, format, 0);
        graphics->clear(0, 0, 0);
        // Nearest filtering makes each covered window pixel show exactly one texel, so results can
        // be compared one to one with CPU references.
        graphics->setFilter(zorgx::FILTER_NEAREST);
        graphics->drawImage(*image, 0.0f, 0.0f);
        const auto p = pixels();
        std::vector<std::array<int, 3>> out;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const auto c = rgba(p, x, y, width);
                out.push_back({c[0], c[1], c[2]});
            }
        }
        return out;
    }

    // Compares each channel within the tolerance, skipping border pixels on every side of the
    // w-wide picture. The height comes from the element count, so actual must hold whole lines.
    static void expect_near(const std::vector<std::array<int, 3>>& actual,
                            const std::vector<std::array<int, 3>>& expected, int w, int tolerance,
                            const std::string& what, int border = 0) {
        ASSERT_EQ(actual.size(), expected.size());
        const int h = static_cast<int>(actual.size()) / w;
        int bad = 0;
        for (int y = border; y < h - border; ++y) {
            for (int x = border; x < w - border; ++x) {
                for (int k = 0; k < 3; ++k) {
                    const auto i = static_cast<std::size_t>(y * w + x);
                    // bad counts every miss, because the && runs the increment only on a miss.
                    // Only the first five misses are reported, which keeps failure output short.
                    if (std::abs(actual[i][k] - expected[i][k]) > tolerance && bad++ < 5) {
                        ADD_FAILURE() << what << " at " << x << "," << y << " channel " << k << ": "
                                      << actual[i][k] << " expected " << expected[i][k];
                    }
                }
            }
        }
        EXPECT_EQ(bad, 0) << what;
    }
};

TEST_F(GlImageTest, ColourAndMonoFormats) {
    const int w = 16;
    const int h = 8;
    std::vector<std::array<int, 3>> expected;
    std::vector<std::uint8_t> bgra(w * h * 4), bgr(w * h * 3), mono8(w * h);
    std::vector<std::uint8_t> mono16(w * h * 2), rgb64(w * h * 8);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int i = y * w + x;
            // Over 16 x 8 these stay within 0 to 255: red 0 to 240, green 0 to 210, blue 255 down
            // to 30.
            const int r = 16 * x, g = 30 * y, b = 255 - 15 * x;
            expected.push_back({r, g, b});
            // One pixel as blue, green, red, alpha. RGB24 takes the first three bytes of the same
            // pixel.
            const std::uint8_t px[4] = {std::uint8_t(b), std::uint8_t(g), std::uint8_t(r), 255};
            std::memcpy(&bgra[i * 4], px, 4);
            std::memcpy(&bgr[i * 3], px, 3);
            mono8[i] = static_cast<std::uint8_t>(r);
            // Multiplying by 257 maps 0 to 0 and 255 to 65535, so the 16-bit formats carry the
            // same 8-bit levels over the full range.
            const std::uint16_t v = static_cast<std::uint16_t>(r * 257);
            std::memcpy(&mono16[i * 2], &v, 2);
            const std::uint16_t wide[4] = {std::uint16_t(b * 257), std::uint16_t(g * 257),
                                           std::uint16_t(r * 257), 65535};
            std::memcpy(&rgb64[i * 8], wide, 8);
        }
    }
    std::vector<std::array<int, 3>> grey;
    // The mono formats carry only the red value, so their expected colour is grey at that level.
    for (const auto& e : expected) {
        grey.push_back({e[0], e[0], e[0]});
    }
    expect_near(draw(PixelFormat::RGB32, w, h, bgra, w * 4), expected, w, 0, "RGB32");
    expect_near(draw(PixelFormat::RGB24, w, h, bgr, w * 3), expected, w, 0, "RGB24");
    // The 16-bit formats get a tolerance of 1 for rounding back to 8 bits; the 8-bit formats must
    // match exactly.
    expect_near(draw(PixelFormat::RGB64, w, h, rgb64, w * 8), expected, w, 1, "RGB64");
    expect_near(draw(PixelFormat::MONO8, w, h, mono8, w), grey, w, 0, "MONO8");
    expect_near(draw(PixelFormat::MONO16, w, h, mono16, w * 2), grey, w, 1, "MONO16");
}

TEST_F(GlImageTest, FirstMono16ImageDrawsAsMono16) {
    // A fresh back end: the remembered format starts invalid, so MONO16 sets the program's
    // format although the program starts at RGB32.
    const int w = 4;
    std::vector<std::uint8_t> mono16(w * 2);
    for (int x = 0; x < w; ++x) {
        // The samples 0, 20000, 40000 and 60000 all fit in 16 bits.
        const std::uint16_t v = static_cast<std::uint16_t>(x * 20000);
        std::memcpy(&mono16[x * 2], &v, 2);
    }
    const auto out = draw(PixelFormat::MONO16, w, 1, mono16, w * 2);
    for (int x = 0; x < w; ++x) {
        // For example, x 3 gives 60000 * 255 / 65535 ≈ 233.46, so 233 is expected.
        EXPECT_NEAR(out[x][0], std::lround(x * 20000 * 255.0 / 65535.0), 1) << x;
    }
    EXPECT_EQ(out[3][0], out[3][2]) << "grey, not a misread colour format";
}

TEST_F(GlImageTest, Yuv422) {
#if !defined(CALIQO_HAVE_IMAGEUTIL)
    GTEST_SKIP() << "the export transforms are not configured in this build";
#else
    const int w = 16;
    const int h = 4;
    std::vector<std::uint8_t> yuv(w * h * 2);
    std::vector<std::array<int, 3>> expected;
    for (int y = 0; y < h; ++y) {
        // Each pair of pixels shares one U and one V, laid out as Y0, U, Y1, V. At x 14 the bytes
        // are 180, U, 190 and 88, all within a byte.
        for (int x = 0; x < w; x += 2) {
            std::uint8_t* q = &yuv[(y * w + x) * 2];
            q[0] = static_cast<std::uint8_t>(40 + 10 * x);     // Y0
            q[1] = static_cast<std::uint8_t>(90 + 20 * y);     // U
            q[2] = static_cast<std::uint8_t>(45 + 10 * x + 5); // Y1
            q[3] = static_cast<std::uint8_t>(200 - 8 * x);     // V
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // x & ~1 finds the start of the pixel's pair; odd pixels then take Y1 and even ones
            // Y0.
            const std::uint8_t* q = &yuv[(y * w + (x & ~1)) * 2];
            unsigned char out[4];
            ImageUtil::yuv_to_rgba((x & 1) ? q[2] : q[0], q[1], q[3], out);
            expected.push_back({out[0], out[1], out[2]});
        }
    }
    expect_near(draw(PixelFormat::YUV422, w, h, yuv, w * 2), expected, w, 1, "YUV422");
#endif
}

// 12-bit samples packed two pixels in three bytes.
std::vector<std::uint8_t> pack12(const std::vector<int>& v, int w, int h, bool mipi) {
    // Each line takes w * 3 / 2 bytes. w must be even, since every step reads the samples at x and
    // x + 1, and each sample must be below 4096.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w * 3 / 2) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; x += 2) {
            const int p0 = v[y * w + x];
            const int p1 = v[y * w + x + 1];
            std::uint8_t* q = &out[y * (w * 3 / 2) + x / 2 * 3];
            // The first two bytes hold the high eight bits of each sample and the third holds both
            // low nibbles. For example, 0xABC and 0x123 give AB, 12, 3C.
            if (mipi) {
                q[0] = static_cast<std::uint8_t>(p0 >> 4);
                q[1] = static_cast<std::uint8_t>(p1 >> 4);
                q[2] = static_cast<std::uint8_t>((p0 & 15) | ((p1 & 15) << 4));
            } else {
                // The other layout puts the low bits first. The same pair 0xABC and 0x123 gives
                // BC, 3A, 12.
                q[0] = static_cast<std::uint8_t>(p0 & 255);
                q[1] = static_cast<std::uint8_t>((p0 >> 8) | ((p1 & 15) << 4));
                q[2] = static_cast<std::uint8_t>(p1 >> 4);
            }
        }
    }
    return out;
}

#if defined(CALIQO_HAVE_IMG_FILTER)
// A smooth colour field, so that every demosaic gives nearly the same colours.
bayer_fixture::Rgb field(int x, int y) {
    // Over 32 x 24 every channel stays inside 0 to 255 (red 60 to 153, green 90 to 167, blue 89 to
    // 220), so no demosaic clips.
    return {60 + 3 * x, 90 + 2 * y + x, 220 - 2 * x - 3 * y};
}

// The packed 12-bit Bayer formats of each order, most significant bits first and last.
struct PackedBayer {
    int mipi;
    int lsb;
};
// The entries are indexed like bayer_fixture::orders, so packed_bayer[c] belongs to orders[c].
const PackedBayer packed_bayer[] = {{18, 22}, {19, 23}, {20, 24}, {21, 25}};
#endif

TEST_F(GlImageTest, BayerPatternsMatchThePluginDemosaic) {
#if !defined(CALIQO_HAVE_IMG_FILTER)
    GTEST_SKIP() << "the plug-in's kernels are not configured in this build";
#else
    const int w = 32;
    const int h = 24;
    for (int c = 0; c < 4; ++c) {
        const bayer_fixture::Order& order = bayer_fixture::orders[c];
        const std::vector<int> samples = bayer_fixture::samples(field, order, w, h);
        const auto raw8 = bayer_fixture::bytes8(samples);
        const auto raw16 = bayer_fixture::bytes16(samples);
        std::vector<int> raw12(samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Puts the 8-bit sample in the top eight of twelve bits with half a step below it, so
            // the 12-bit mosaics can be checked against the 8-bit reference. For example, 200
            // becomes 3208.
            raw12[i] = samples[i] * 16 + 8;
        }
        const auto reference8 = bayer_fixture::element_demosaic8(raw8, order, w, h);
        const auto reference16 = bayer_fixture::element_demosaic16(raw16, order, w, h);

        // Interior pixels: the demosaics treat the border differently.
        const std::string name = order.name;
        // Tolerance 2, skipping two border pixels on each side. The 16-bit mosaic is checked
        // against the matrix reference and the 8-bit mosaic against the edge-directed one.
        expect_near(draw(order.format8, w, h, raw8, w), reference8, w, 2, name + " 8-bit", 2);
        expect_near(draw(order.format16, w, h, raw16, w * 2), reference16, w, 2, name + " 16-bit",
                    2);
        // Both packed layouts are compared with the 8-bit reference, with one step more tolerance.
        // Their pitch is 48 bytes for the 32 pixels of a line.
        expect_near(draw(static_cast<PixelFormat>(packed_bayer[c].mipi), w, h,
                         pack12(raw12, w, h, true), w * 3 / 2),
                    reference8, w, 3, name + " 12-bit packed", 2);
        expect_near(draw(static_cast<PixelFormat>(packed_bayer[c].lsb), w, h,
                         pack12(raw12, w, h, false), w * 3 / 2),
                    reference8, w, 3, name + " 12-bit packed, low bits first", 2);
    }
#endif
}

TEST_F(GlImageTest, BayerIsDrawnSmoothOrPixelExactByTheFilter) {
#if !defined(CALIQO_HAVE_IMG_FILTER)
    GTEST_SKIP() << "the plug-in's kernels are not configured in this build";
#else
    // Drawn twice as large: each fragment lies a quarter pixel from the nearest pixel centre.
    // Linear filtering interpolates between the demosaic of the four nearest pixels, nearest
    // filtering shows the pixel under the fragment. A steep field, so that an interpolation off
    // by half a pixel is seen.
    const int w = 16;
    const int h = 12;
    // Over 16 x 12 the steep field stays inside 0 to 255: red reaches 230, green 199, and blue
    // falls to 10.
    const auto steep = [](int x, int y) -> bayer_fixture::Rgb {
        return {20 + 14 * x, 40 + 9 * y + 4 * x, 240 - 8 * x - 10 * y};
    };
    // Where a fragment's centre (window pixel + 0.5) lies in image pixels, measured from the
    // centre of pixel 0.
    const auto source = [](int window, bool smooth) {
        const double q = (window + 0.5) / 2.0;
        // For example, window 7 gives q 3.75. Smooth gives 3.25, a quarter of the way from pixel 3
        // to pixel 4; nearest gives 3, so fx is 0 and only pixel 3 counts.
        return smooth ? q - 0.5 : std::floor(q);
    };
    for (const bool smooth : {true, false}) {
        for (const bayer_fixture::Order& order : bayer_fixture::orders) {
            for (const bool wide : {false, true}) {
                // A new mosaic and image are made for every combination of filter, order and
                // width, because the filter is set before each draw.
                const std::vector<int> samples = bayer_fixture::samples(steep, order, w, h);
                const auto raw =
                    wide ? bayer_fixture::bytes16(samples) : bayer_fixture::bytes8(samples);
                const auto reference = wide ? bayer_fixture::element_demosaic16(raw, order, w, h)
                                            : bayer_fixture::element_demosaic8(raw, order, w, h);
                const PixelFormat format = wide ? order.format16 : order.format8;
                auto image = graphics->createImage(w, h, format, zorgx::TX_DEFAULT);
                image->updateContent(const_cast<std::uint8_t*>(raw.data()), w, h, wide ? w * 2 : w,
                                     format, 0);
                graphics->clear(0, 0, 0);
                graphics->setFilter(smooth ? zorgx::FILTER_LINEAR : zorgx::FILTER_NEAREST);
                graphics->drawImage(*image, 0.0f, 0.0f, 2.0f, 2.0f, 0.0f);
                const auto p = pixels();
                const std::string what = std::string(order.name) + (wide ? " 16-bit" : " 8-bit") +
                                         (smooth ? " smooth" : " pixel-exact");
                int bad = 0;
                // Away from the border, where the demosaics differ.
                for (int wy = 6; wy < 2 * h - 6; ++wy) {
                    // Window 6 to 2 * w - 7 maps to image positions about 2.75 to 13.25. The four
                    // pixels the interpolation reads therefore stay inside the 16 x 12 reference.
                    for (int wx = 6; wx < 2 * w - 6; ++wx) {
                        const double sx = source(wx, smooth);
                        const double sy = source(wy, smooth);
                        const int x0 = static_cast<int>(std::floor(sx));
                        const int y0 = static_cast<int>(std::floor(sy));
                        const double fx = sx - x0;
                        const double fy = sy - y0;
                        const auto at = [&](int x, int y, int k) {
                            return static_cast<double>(reference[y * w + x][k]);
                        };
                        const auto got = rgba(p, wx, wy, width);
                        for (int k = 0; k < 3; ++k) {
                            // Bilinear weights of the four neighbours. With nearest filtering fx
                            // and fy are 0, so this is exactly the reference at (x0, y0).
                            const double expected =
                                (at(x0, y0, k) * (1 - fx) + at(x0 + 1, y0, k) * fx) * (1 - fy) +
                                (at(x0, y0 + 1, k) * (1 - fx) + at(x0 + 1, y0 + 1, k) * fx) * fy;
                            if (std::abs(got[k] - expected) > 3 && bad++ < 5) {
                                ADD_FAILURE() << what << " at " << wx << "," << wy << " channel "
                                              << k << ": " << got[k] << " expected " << expected;
                            }
                        }
                    }
                }
                EXPECT_EQ(bad, 0) << what;
            }
        }
    }
#endif
}

TEST_F(GlImageTest, PackedMono) {
    const int w = 8;
    const int h = 2;
    std::vector<int> v(w * h);
    std::vector<std::array<int, 3>> expected;
    for (int i = 0; i < w * h; ++i) {
        // The samples run 7, 263, … up to 3847, so all fit in 12 bits. The expected grey rescales
        // 0 to 4095 onto 0 to 255.
        v[i] = 256 * i + 7;
        const int g = static_cast<int>(std::lround(v[i] * 255.0 / 4095.0));
        expected.push_back({g, g, g});
    }
    // Format 15 is drawn from the layout with the most significant bits first, and format 16 from
    // the layout with the low bits first.
    expect_near(draw(static_cast<PixelFormat>(15), w, h, pack12(v, w, h, true), w * 3 / 2),
                expected, w, 1, "format 15");
    expect_near(draw(static_cast<PixelFormat>(16), w, h, pack12(v, w, h, false), w * 3 / 2),
                expected, w, 1, "format 16");
}

TEST_F(GlImageTest, TextureShapes) {
    GLint texWidth = 0;
    const struct {
        int format;
        int textureWidth;
    } cases[] = {{2, 640}, {14, 320}, {15, 960}, {21, 960}, {9, 640}};
    for (const auto& c : cases) {
        glImage image(640, 480, static_cast<PixelFormat>(c.format), zorgx::TX_DEFAULT);
        EXPECT_EQ(image.textureWidth(), c.textureWidth) << c.format;
        // Reads level 0's width from GL itself, so the check does not rely only on the image's own
        // record.
        glBindTexture(GL_TEXTURE_2D, image.getInternal(0));
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &texWidth);
        EXPECT_EQ(texWidth, c.textureWidth) << c.format;
        EXPECT_EQ(image.size(), (zorgx::Vec2<int>{640, 480})) << "size stays in pixels";
    }
    // Each of these format values must make the constructor throw with this message.
    for (int format : {0, 17, 26}) {
        try {
            glImage image(4, 4, static_cast<PixelFormat>(format), zorgx::TX_DEFAULT);
            ADD_FAILURE() << format;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Unknown texture format.");
        }
    }
    glImage targetImage(8, 8, PixelFormat::RGB32, zorgx::TX_RENDERTARGET);
    // Only a render-target image gets a framebuffer, and it must be complete. TX_NONE and
    // TX_DEFAULT below get framebuffer 0.
    EXPECT_NE(targetImage.framebuffer(), 0u);
    glBindFramebuffer(GL_FRAMEBUFFER, targetImage.framebuffer());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(glImage(8, 8, PixelFormat::RGB32, zorgx::TX_NONE).framebuffer(), 0u);
    EXPECT_EQ(glImage(8, 8, PixelFormat::RGB32, zorgx::TX_DEFAULT).framebuffer(), 0u);
}

TEST_F(GlImageTest, UploadsHonourTheRowPitchAndNewSizes) {
    // 100 x 10 MONO16 with 256 bytes a line: 128 texels a row while uploading.
    const int w = 100;
    const int h = 10;
    // 0xEE fills the 56 padding bytes after each line's 200 data bytes; they would show if the
    // pitch were ignored.
    std::vector<std::uint8_t> padded(256 * h, 0xEE);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // (x + y) * 514 reads back as 2 * (x + y) in 8 bits; the largest value, 55512, still
            // fits in 16 bits.
            const std::uint16_t v = static_cast<std::uint16_t>((x + y) * 257 * 2);
            std::memcpy(&padded[y * 256 + x * 2], &v, 2);
        }
    }
    // Widening the fixture and running SetUp again replaces the back end, context and target with
    // 128-pixel-wide ones, so the 100-pixel image fits.
    width = 128;
    SetUp();
    // The image starts as 4 x 4 RGB32. The upload below gives it a new size and format.
    auto image = graphics->createImage(4, 4, PixelFormat::RGB32, zorgx::TX_DEFAULT);
    image->updateContent(padded.data(), w, h, 256, PixelFormat::MONO16, 0);
    EXPECT_EQ(image->size(), (zorgx::Vec2<int>{w, h})) << "re-created at the new size";
    EXPECT_EQ(image->getFormat(), PixelFormat::MONO16);
    GLint rowLength = -1;
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    // The row length must go back to 0, or later uploads without padding would be read with this
    // pitch.
    EXPECT_EQ(rowLength, 0) << "row length reset after the upload";
    graphics->clear(0, 0, 0);
    graphics->setFilter(zorgx::FILTER_NEAREST);
    graphics->drawImage(*image, 0.0f, 0.0f);
    const auto p = pixels();
    for (int y = 0; y < h; ++y) {
        // Sampling every seventh column is enough to show whether the stride or the scale is off.
        for (int x = 0; x < w; x += 7) {
            EXPECT_NEAR(rgba(p, x, y, width)[0], 2 * (x + y), 1) << x << "," << y;
        }
    }

    // RGB24 with a pitch that is no whole number of pixels goes line by line.
    std::vector<std::uint8_t> rgb(10 * 3, 0);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            // RGB24 bytes go blue, green, red. The tenth byte of each 10-byte line is padding, so
            // a line is not a whole number of pixels.
            rgb[y * 10 + x * 3 + 0] = 10;                                      // blue
            rgb[y * 10 + x * 3 + 2] = static_cast<std::uint8_t>(50 * (y + 1)); // red
        }
    }
    image->updateContent(rgb.data(), 3, 3, 10, PixelFormat::RGB24, 0);
    graphics->clear(0, 0, 0);
    graphics->drawImage(*image, 0.0f, 0.0f);
    const auto q = pixels();
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(rgba(q, 2, y, width), (std::vector<int>{50 * (y + 1), 0, 10, 255})) << y;
    }

    // An unknown format changes nothing.
    EXPECT_THROW(image->updateContent(rgb.data(), 3, 3, 10, static_cast<PixelFormat>(17), 0),
                 std::runtime_error);
    // The refused format leaves the image's format as it was.
    EXPECT_EQ(image->getFormat(), PixelFormat::RGB24);
}

TEST_F(GlImageTest, PixelBuffers) {
    // With 0 as the last argument the size is pitch * height (1920 * 480 = 921600 bytes). A
    // non-zero last argument gives the size directly.
    EXPECT_EQ(Pixelbuffer(640, 480, 1920, PixelFormat::RGB24, 0).sizeInBytes(), 1920u * 480u);
    EXPECT_EQ(Pixelbuffer(640, 480, 1920, PixelFormat::RGB24, 1048576).sizeInBytes(), 1048576u);

    const int w = 16;
    const int h = 4;
    Pixelbuffer buffer(w, h, w * 4, PixelFormat::RGB32, 0);
    // data() throws until the buffer is locked.
    EXPECT_THROW(buffer.data(), std::runtime_error);
    try {
        buffer.unlock();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Pixelbuffer::unlock(): Pixelbuffer not locked.");
    }
    // lock maps the buffer and returns that memory, which data() then returns too. A second lock
    // throws.
    std::uint8_t* memory = buffer.lock();
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(buffer.data(), memory);
    try {
        buffer.lock();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Pixelbuffer already locked.");
    }
    auto image = graphics->createImage(w, h, PixelFormat::RGB32, zorgx::TX_DEFAULT);
    try {
        // Uploading from a locked buffer is refused with this error.
        image->updateContent(buffer, 0);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "glImage: Buffer is locked.");
    }

    // A camera thread fills the mapped memory; the GL thread unlocks and uploads.
    std::thread camera([memory, w, h] {
        for (int i = 0; i < w * h; ++i) {
            // Pixel i is written as blue 0, green i * 4 and red 200; i stays below 64, so green
            // stays below 256.
            const std::uint8_t px[4] = {0, static_cast<std::uint8_t>(i * 4), 200, 255};
            std::memcpy(memory + i * 4, px, 4);
        }
    });
    // Joining before unlock makes sure every write has finished before the memory is unmapped and
    // uploaded.
    camera.join();
    buffer.unlock();
    image->updateContent(buffer, 0);
    graphics->clear(0, 0, 0);
    graphics->setFilter(zorgx::FILTER_NEAREST);
    graphics->drawImage(*image, 0.0f, 0.0f);
    const auto p = pixels();
    // Pixel (5, 2) is index 2 * 16 + 5 = 37, so green is 148, and the read-back is red 200, green
    // 148, blue 0.
    EXPECT_EQ(rgba(p, 5, 2, width), (std::vector<int>{200, (2 * w + 5) * 4, 0, 255}));

    // Destroying a locked buffer unmaps it first.
    GLuint name = 0;
    {
        Pixelbuffer locked(w, h, w * 4, PixelFormat::RGB32, 0);
        name = locked.getInternal();
        locked.lock();
    }
    // Leaving the scope deletes the buffer even though it was still locked, without raising a GL
    // error.
    EXPECT_FALSE(glIsBuffer(name));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
