// The QPainter back end: the pixel-format rule, images, the driver's clear, lines, alpha,
// transforms, scissor and tint cache, text on several threads, and a test card.

#include "app/qt/QtGraphics.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <QImage>
#include <gtest/gtest.h>

#include "app/qt/QtGraphicsContext.h"
#include "base/pixmap.h"
#include "resource_folder.h"
#include "zorgx/font.h"
#include "zorgx/graphics.h"
#include "zorgx/utils.h"

namespace {

using app::QtView::createMemoryGraphics;
using app::QtView::QtGraphicsDriver;
using app::QtView::QtImage;
using zorgx::PixelFormat;

// Caller memory of a frame, RGB32 unless said otherwise, cleared to opaque black.
struct Frame {
    // The line length is w times bytesPerPixel plus padding; for example, Frame(3, 3, 3, 7) has
    // 16-byte lines and 48 bytes in all. Only 4-byte frames get every fourth byte, from index 3,
    // set to 255, so they start opaque; 3-byte frames stay all zero.
    Frame(int w, int h, int bytesPerPixel = 4, int padding = 0)
        : width(w), height(h), bytesPerLine(w * bytesPerPixel + padding),
          bytes(static_cast<std::size_t>(bytesPerLine) * h, 0) {
        if (bytesPerPixel == 4) {
            for (std::size_t i = 3; i < bytes.size(); i += 4) {
                bytes[i] = 255;
            }
        }
    }
    // The offset is y times bytesPerLine plus x times bytesPerPixel. The default is 4, so RGB24
    // callers must pass 3.
    std::uint8_t* pixel(int x, int y, int bytesPerPixel = 4) {
        return bytes.data() + static_cast<std::size_t>(y) * bytesPerLine + x * bytesPerPixel;
    }
    std::unique_ptr<zorgx::Graphics> graphics(bool blueFirst = true,
                                              PixelFormat format = PixelFormat::RGB32) {
        // Drawing lands in bytes, which the tests read after the graphics is destroyed, so the
        // Frame must outlive the graphics.
        return createMemoryGraphics(bytes.data(), width, height, bytesPerLine, format, blueFirst);
    }
    // Pixels (blue-first RGB32) whose red, green or blue is set.
    int lit() const {
        int n = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Pixels are read at 4 bytes each with a stride of bytesPerLine, so the count is
                // meaningful only for RGB32 frames.
                const std::uint8_t* p = bytes.data() + y * bytesPerLine + 4 * x;
                n += (p[0] | p[1] | p[2]) != 0;
            }
        }
        return n;
    }

    int width;
    int height;
    // This is the stride between lines, padding included; every offset uses it rather than width.
    int bytesPerLine;
    std::vector<std::uint8_t> bytes;
};

// The second argument is blue-first. For RGB32 it chooses ARGB32 over RGBA8888, and for RGB24 it
// chooses BGR888 over RGB888. GBRG8 maps to Grayscale8 and RGB64 to RGBA64.
TEST(QtImage, PixelFormatRule) {
    EXPECT_EQ(app::QtView::PixelFormatToQImageFormat(PixelFormat::RGB32, true),
              QImage::Format_ARGB32);
    EXPECT_EQ(app::QtView::PixelFormatToQImageFormat(PixelFormat::RGB32, false),
              QImage::Format_RGBA8888);
    EXPECT_EQ(app::QtView::PixelFormatToQImageFormat(PixelFormat::RGB24, true),
              QImage::Format_BGR888);
    EXPECT_EQ(app::QtView::PixelFormatToQImageFormat(PixelFormat::RGB24, false),
              QImage::Format_RGB888);
    EXPECT_EQ(app::QtView::PixelFormatToQImageFormat(PixelFormat::GBRG8, false),
              QImage::Format_Grayscale8);
    EXPECT_EQ(app::QtView::PixelFormatToQImageFormat(PixelFormat::RGB64, false),
              QImage::Format_RGBA64);
    const struct {
        PixelFormat format;
        const char* message;
    } refused[] = {
        {PixelFormat::MONO16,
         "PixelFormatToQImageFormat: 16Bit formats not supported in QT < 5.13"},
        {PixelFormat::BGGR16,
         "PixelFormatToQImageFormat: 16Bit formats not supported in QT < 5.13"},
        {PixelFormat::YUV422, "PixelFormatToQImageFormat: Pixelformat not supported."},
        {PixelFormat::NONE, "PixelFormatToQImageFormat: Pixelformat not supported."},
        {static_cast<PixelFormat>(99), "PixelFormatToQImageFormat: Pixelformat not supported."},
    };
    // Building a QtImage maps its format, so a refused format throws from the constructor with the
    // exact message listed. If ADD_FAILURE is reached, the format was accepted.
    for (const auto& r : refused) {
        try {
            QtImage image(2, 2, r.format);
            ADD_FAILURE() << static_cast<int>(r.format) << " accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), r.message);
        }
    }
}

TEST(QtImage, HandleIsTruncatedAndContentComesOnlyFromPixmaps) {
    QtImage image(2, 1, PixelFormat::RGB32);
    // The handle is truncated toward zero, so -1.5 becomes -1 and 3.9 becomes 3.
    image.setHandle(-1.5f, 3.9f);
    EXPECT_EQ(image.handle(), (zorgx::Vec2<float>{-1.0f, 3.0f}));
    EXPECT_EQ(image.getFlags(), zorgx::TX_DEFAULT);
    EXPECT_EQ(image.getInternal(0), 0u);

    zorgx::Pixmap red(2, 1, 8, PixelFormat::RGB32);
    // The bytes run B, G, R, A, so the first pixel (0, 0, 255) is red and the second is green.
    const std::uint8_t bgra[] = {0, 0, 255, 255, 0, 255, 0, 255};
    std::copy(std::begin(bgra), std::end(bgra), red.data());
    image.updateContent(red, 0);
    EXPECT_EQ(image.drawable().pixel(0, 0), qRgba(255, 0, 0, 255)) << "content is blue first";
    EXPECT_EQ(image.drawable().pixel(1, 0), qRgba(0, 255, 0, 255));

    // A YUV422 pixmap is ignored without throwing: both the old pixels and the RGB32 format
    // remain.
    zorgx::Pixmap yuv(2, 1, 4, PixelFormat::YUV422);
    EXPECT_NO_THROW(image.updateContent(yuv, 0));
    EXPECT_EQ(image.drawable().pixel(0, 0), qRgba(255, 0, 0, 255)) << "old content kept";
    EXPECT_EQ(image.getFormat(), PixelFormat::RGB32);
}

TEST(QtGraphicsDriver, ClearsRedInBothByteOrders) {
    const struct {
        bool blueFirst;
        std::uint8_t bytes[4];
    } cases[] = {{true, {0, 0, 255, 255}}, {false, {255, 0, 0, 255}}};
    for (const auto& c : cases) {
        Frame frame(4, 2);
        {
            // The off-screen context over a caller's painter, as the application builds it.
            QPainter painter;
            // The stride of 16 is 4 pixels at 4 bytes, and the driver's rectangle matches the 4 by
            // 2 frame.
            auto context = std::make_shared<app::QtView::QtGraphicsContext>(
                &painter, frame.bytes.data(), 4, 2, 16, PixelFormat::RGB32, c.blueFirst);
            auto driver = std::make_shared<QtGraphicsDriver>(&painter, QRect(0, 0, 4, 2));
            zorgx::Graphics g(driver, context);
            EXPECT_EQ(g.deviceName(), "QPainter Driver");
            g.clear(255, 0, 0);
        }
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) {
                EXPECT_TRUE(std::equal(c.bytes, c.bytes + 4, frame.pixel(x, y)))
                    << "blue first " << c.blueFirst << " at " << x << "," << y;
            }
        }
    }
}

TEST(QtGraphicsDriver, PaddedLinesAreDrawnAtTheirOwnOffsets) {
    // The frame has 3 pixels at 3 bytes plus 7 padding bytes, which gives 16 bytes a line.
    Frame frame(3, 3, 3, 7); // RGB24, 16 bytes a line
    {
        auto g = frame.graphics(true, PixelFormat::RGB24);
        // Colour components are given as floats on a 0 to 255 scale.
        g->setColor(0.0f, 0.0f, 255.0f);
        g->drawRectangle(0, 0, 3, 3);
    }
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            const std::uint8_t* p = frame.pixel(x, y, 3);
            EXPECT_EQ(p[0], 255) << "blue first"; // B, G, R
            EXPECT_EQ(p[1], 0);
            EXPECT_EQ(p[2], 0);
        }
        // Bytes 9 to 15 of each line are padding, beyond the 3 pixels of 3 bytes.
        for (int k = 9; k < 16; ++k) {
            EXPECT_EQ(frame.bytes[y * 16 + k], 0) << "padding untouched";
        }
    }
}

TEST(QtGraphicsDriver, LineWidthIsRoundedUp) {
    const struct {
        float width;
        int rows;
    } cases[] = {{0.5f, 1}, {1.0f, 1}, {1.2f, 2}, {2.0f, 2}, {3.0f, 3}};
    for (const auto& c : cases) {
        Frame frame(32, 20);
        {
            auto g = frame.graphics();
            g->setLineWidth(c.width);
            g->drawLine(2, 10, 30, 10);
        }
        int rows = 0;
        for (int y = 0; y < 20; ++y) {
            // Rows are counted where byte 2, which is red in blue-first order, is nonzero at
            // column 15, well inside the line's span from 2 to 30.
            rows += frame.pixel(15, y)[2] != 0;
        }
        EXPECT_EQ(rows, c.rows) << c.width;
    }
}

TEST(QtGraphicsDriver, AlphaIsAppliedOnce) {
    Frame frame(8, 8);
    QtImage white(4, 4, PixelFormat::RGB32);
    {
        zorgx::Pixmap pixels(4, 4, 16, PixelFormat::RGB32);
        std::fill_n(pixels.data(), 64, 255);
        white.updateContent(pixels, 0);
    }
    {
        auto g = frame.graphics();
        g->setColor(255.0f, 255.0f, 255.0f);
        g->setAlpha(0.5f);
        g->drawRectangle(0, 0, 4, 4);
        g->drawImage(white, 4.0f, 4.0f);
        g->setAlpha(0.25f);
        g->drawLine(4, 1, 8, 1);
    }
    for (int k = 0; k < 3; ++k) {
        // White over opaque black at alpha 0.5 gives 255 times 0.5, about 128. If the alpha were
        // applied twice, the result would be about 64. The line at alpha 0.25 gives about 64.
        EXPECT_NEAR(frame.pixel(1, 2)[k], 128, 1) << "white at alpha 0.5 is half intensity";
        EXPECT_NEAR(frame.pixel(6, 6)[k], 128, 1) << "images too";
        EXPECT_NEAR(frame.pixel(6, 1)[k], 64, 1) << "and lines";
    }
    // The target's alpha byte stays 255 after blending.
    EXPECT_EQ(frame.pixel(1, 2)[3], 255);
}

TEST(QtGraphicsDriver, TransformsAndScissor) {
    Frame frame(40, 30);
    {
        auto g = frame.graphics();
        g->setColor(0.0f, 255.0f, 0.0f);
        g->pushTransform();
        g->translate(10, 5);
        g->scale(2, 2);
        // The rectangle is scaled to 6 by 4 and moved by (10, 5), so it covers x 10 to 15 and y 5
        // to 8; the checks at 16 and 9 fall just outside it.
        g->drawRectangle(0, 0, 3, 2); // x 10..16, y 5..9
        g->popTransform();
        g->setColor(255.0f, 0.0f, 0.0f);
        g->drawRectangle(0, 20, 2, 2); // back at the identity
        g->translate(100, 100);        // the scissor is in target pixels, not transformed
        g->setScissor(30, 20, 5, 5);
        g->resetTransform();
        g->setColor(0.0f, 0.0f, 255.0f);
        g->drawRectangle(25, 15, 20, 20);
    }
    auto green = [&](int x, int y) { return frame.pixel(x, y)[1] == 255; };
    EXPECT_TRUE(green(10, 5));
    EXPECT_TRUE(green(15, 8));
    EXPECT_FALSE(green(16, 8));
    EXPECT_FALSE(green(15, 9));
    EXPECT_FALSE(green(9, 5));
    // At the identity, the rectangle covers x 0 to 1 and y 20 to 21, so column 2 stays black.
    EXPECT_EQ(frame.pixel(1, 21)[2], 255);
    EXPECT_EQ(frame.pixel(2, 21)[2], 0);
    // The scissor covers x 30 to 34 and y 20 to 24. The 20 by 20 rectangle starting at (25, 15) is
    // clipped to that area.
    EXPECT_EQ(frame.pixel(30, 20)[0], 255) << "inside the scissor";
    EXPECT_EQ(frame.pixel(34, 24)[0], 255);
    EXPECT_EQ(frame.pixel(35, 24)[0], 0) << "outside the scissor";
    EXPECT_EQ(frame.pixel(29, 20)[0], 0);
}

TEST(QtGraphicsDriver, TintCacheFollowsImageAndColour) {
    Frame frame(4, 1);
    QPainter painter;
    // The context and driver are kept as variables so that tintCount() and begin() can be called
    // on them directly.
    auto context = std::make_shared<app::QtView::QtGraphicsContext>(
        &painter, frame.bytes.data(), 4, 1, 16, PixelFormat::RGB32, true);
    auto driver = std::make_shared<QtGraphicsDriver>(&painter, QRect(0, 0, 4, 1));
    zorgx::Graphics g(driver, context);

    // A glyph-like image: white, opaque on the left pixel only.
    QtImage image(2, 1, PixelFormat::RGB32);
    zorgx::Pixmap pixels(2, 1, 8, PixelFormat::RGB32);
    const std::uint8_t left[] = {255, 255, 255, 255, 255, 255, 255, 0};
    std::copy(std::begin(left), std::end(left), pixels.data());
    image.updateContent(pixels, 0);

    g.setColor(255.0f, 0.0f, 0.0f);
    g.drawImage(image, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 1.0f);
    g.drawImage(image, 2.0f, 0.0f, 0.0f, 0.0f, 2.0f, 1.0f);
    // The second draw reuses the tinted copy cached for this image and colour.
    EXPECT_EQ(driver->tintCount(), 1) << "one image, one colour: tinted once";
    // The painter is ended before the frame's bytes are read.
    painter.end();
    auto bgra = [&](int x) {
        const std::uint8_t* p = frame.pixel(x, 0);
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(bgra(0), (std::vector<int>{0, 0, 255, 255})) << "red where the image is opaque";
    EXPECT_EQ(bgra(1), (std::vector<int>{0, 0, 0, 255})) << "untouched where transparent";

    // New content in the same image object is drawn, not the stale tinted copy.
    const std::uint8_t right[] = {255, 255, 255, 0, 255, 255, 255, 255};
    std::copy(std::begin(right), std::end(right), pixels.data());
    image.updateContent(pixels, 0);
    // Reassigning the frame swaps in a new buffer, so begin has to point the context at it and
    // restart painting.
    frame = Frame(4, 1);
    context->begin(frame.bytes.data(), 4, 1, 16, PixelFormat::RGB32, true);
    g.drawImage(image, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 1.0f);
    // Changed content in the same image object makes a new tint.
    EXPECT_EQ(driver->tintCount(), 2);
    // A new colour too.
    g.setColor(0.0f, 255.0f, 0.0f);
    g.drawImage(image, 2.0f, 0.0f, 0.0f, 0.0f, 2.0f, 1.0f);
    EXPECT_EQ(driver->tintCount(), 3);
    // White draws the image as it is, without tinting.
    g.setColor(255.0f, 255.0f, 255.0f);
    // Only the transparent left pixel is drawn, so pixel 0 stays black.
    g.drawImage(image, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(driver->tintCount(), 3);
    painter.end();
    // Pixel 1 is red from the re-tinted image at x 0, and pixel 3 is green from the draw at x 2.
    // Pixels 0 and 2 are transparent sources.
    EXPECT_EQ(bgra(0), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(bgra(1), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(bgra(2), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(bgra(3), (std::vector<int>{0, 255, 0, 255}));
}

TEST(QtGraphicsDriver, StateSetters) {
    Frame frame(2, 2);
    QPainter painter;
    app::QtView::QtGraphicsContext context(&painter, frame.bytes.data(), 2, 2, 8,
                                           PixelFormat::RGB32, true);
    QtGraphicsDriver driver(&painter, QRect(0, 0, 2, 2));
    // The driver's constructor turns on smooth pixmap scaling, and FILTER_NEAREST turns it off.
    EXPECT_TRUE(painter.renderHints() & QPainter::SmoothPixmapTransform);
    driver.setFilter(zorgx::FILTER_NEAREST);
    EXPECT_FALSE(painter.renderHints() & QPainter::SmoothPixmapTransform);
    driver.setFilter(zorgx::FILTER_LINEAR);
    EXPECT_TRUE(painter.renderHints() & QPainter::SmoothPixmapTransform);
    driver.setBlend(zorgx::BLEND_ADDITIVE);
    EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_Plus);
    // The value 7 matches no blend mode, and the Plus mode set before it stays in effect.
    driver.setBlend(static_cast<zorgx::BlendMode>(7));
    EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_Plus) << "unknown mode ignored";
    driver.setBlend(zorgx::BLEND_NONE);
    EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_Source);
    // Each component is clamped to 0 to 255 and truncated: 300 becomes 255, -5 becomes 0 and 12.9
    // becomes 12.
    driver.setColor(300.0f, -5.0f, 12.9f);
    EXPECT_EQ(painter.pen().color(), QColor(255, 0, 12)) << "clamped, not an invalid colour";
}

class QtTextTest : public ::testing::Test {
protected:
    // For the fixture's lifetime, this sets the resource folder from which the fonts and
    // cursor.png are loaded by name.
    ScopedResourceFolder resources{build_data_folder()};
};

TEST_F(QtTextTest, TextIsDrawnInTheCurrentColour) {
    Frame frame(80, 30);
    int width = 0;
    int lineHeight = 0;
    {
        auto g = frame.graphics();
        zorgx::ImageFont* font = g->createFont("arial.ttf", 18);
        g->setFont(font);
        width = font->getTextWidth(g->driver().get(), L"Hi");
        lineHeight = font->lineHeight();
        g->setColor(zorgx::Color{255, 0, 0, 255});
        g->drawString(L"Hi", 2.0f, 3.0f);
    }
    // At least 31 lit pixels show that text was actually drawn.
    EXPECT_GT(frame.lit(), 30);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const std::uint8_t* p = frame.pixel(x, y);
            if ((p[0] | p[1] | p[2]) == 0) {
                continue;
            }
            // Every lit pixel must have zero blue and green, so it is red only. It must also lie
            // within a box from (2, 3), measured width plus one column wide and one line high.
            EXPECT_EQ(p[0], 0);
            EXPECT_EQ(p[1], 0);
            EXPECT_GE(x, 2);
            EXPECT_LT(x, 2 + width + 1);
            EXPECT_GE(y, 3);
            EXPECT_LT(y, 3 + lineHeight);
        }
    }
}

// Overlays are burned into frames on streaming and saving threads: Graphics objects on
// different threads must not share anything unguarded.
TEST_F(QtTextTest, BurningOnSeveralThreadsGivesTheSameFrames) {
    auto burn = [](Frame& frame) {
        auto g = frame.graphics();
        g->setFont(g->createFont("arial.ttf", 18));
        g->setColor(zorgx::Color{255, 255, 0, 255});
        g->drawString(L"Sample 12.5 \u00b5m", 2.0f, 2.0f);
        g->setFont(g->createFont("OpenSans-Regular.ttf", 14));
        g->setColor(zorgx::Color{0, 200, 255, 200});
        g->drawRectangle(0, 40, 100, 20);
        g->setColor(zorgx::Color{255, 255, 255, 255});
        g->drawString(L"Label", 4.0f, 42.0f);
        g->drawLine(0, 70, 150, 80);
    };
    Frame reference(160, 90);
    // The reference is drawn on this thread first, and every worker frame must match it byte for
    // byte.
    burn(reference);
    // The reference must have content so that equal frames prove something.
    ASSERT_GT(reference.lit(), 100);

    constexpr int threads = 4;
    constexpr int rounds = 15;
    std::vector<int> mismatches(threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int r = 0; r < rounds; ++r) {
                Frame frame(160, 90);
                burn(frame);
                // Each worker adds only to its own slot, one for each differing frame, so the
                // counters need no lock. Four threads of 15 rounds give 60 frames in all.
                mismatches[t] += frame.bytes != reference.bytes;
            }
        });
    }
    for (auto& w : workers) {
        w.join();
    }
    for (int t = 0; t < threads; ++t) {
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    }
}

// Draws a test card and writes it for review to <build>/test-output/qt_test_card.png.
TEST_F(QtTextTest, TestCard) {
    constexpr int W = 640;
    constexpr int H = 400;
    Frame frame(W, H);
    {
        // Red-first bytes let the card be wrapped as Format_RGBA8888 below without conversion.
        auto g = frame.graphics(false); // red-first bytes, as saved images are
        g->clear(zorgx::Color{32, 36, 44, 255});

        // Texts in both fonts, several colours and sizes.
        g->setFont(g->createFont("arial.ttf", 18));
        g->drawString(L"Arial 18 (Liberation Sans): The quick brown fox 0123456789", 10.0f, 8.0f);
        g->setColor(zorgx::Color{255, 200, 0, 255});
        g->drawString(L"Umlaute \u00e4\u00f6\u00fc\u00df, \u00b5m, \u00b0, \u20ac", 10.0f, 32.0f);
        g->setFont(g->createFont("OpenSans-Regular.ttf", 24));
        g->setColor(zorgx::Color{120, 220, 255, 255});
        g->drawString(L"Open Sans 24: 12.345 mm\u00b2", 10.0f, 58.0f);
        g->setFont(g->createFont("OpenSans-Regular.ttf", 12));
        g->setColor(zorgx::Color{255, 255, 255, 160});
        g->drawString(L"Open Sans 12 at alpha 160", 10.0f, 92.0f);

        // Lines of widths 1 to 5, a diagonal fan and a cross.
        g->setColor(zorgx::Color{255, 255, 255, 255});
        for (int i = 0; i < 5; ++i) {
            g->setLineWidth(static_cast<float>(i + 1));
            g->drawLine(10.0f, 120.0f + 12.0f * i, 200.0f, 120.0f + 12.0f * i);
        }
        g->setLineWidth(1.0f);
        g->setColor(zorgx::Color{0, 255, 0, 255});
        for (int i = 0; i <= 8; ++i) {
            g->drawLine(220.0f, 180.0f, 220.0f + 20.0f * i, 120.0f);
        }
        g->setColor(zorgx::Color{255, 0, 0, 255});
        g->setLineWidth(2.0f);
        g->drawLine(400.0f, 120.0f, 460.0f, 180.0f);
        g->drawLine(460.0f, 120.0f, 400.0f, 180.0f);

        // Rectangles: opaque, half transparent over them, and through a rotation.
        g->setColor(zorgx::Color{200, 40, 40, 255});
        g->drawRectangle(10, 200, 120, 80);
        g->setColor(zorgx::Color{40, 40, 220, 128});
        g->drawRectangle(70, 240, 120, 80);
        g->pushTransform();
        g->translate(280.0f, 260.0f);
        g->rotate(30.0f);
        g->setColor(zorgx::Color{250, 250, 250, 255});
        g->drawRectangle(-40.0f, -25.0f, 80.0f, 50.0f);
        g->popTransform();

        // An image: a colour ramp, drawn plain, scaled and turned about its handle.
        auto ramp = g->createImage(64, 64, PixelFormat::RGB32, zorgx::TX_DEFAULT);
        zorgx::Pixmap pixels(64, 64, 256, PixelFormat::RGB32);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                std::uint8_t* p = pixels.data() + y * 256 + 4 * x;
                // Each step of 4 spans the ramp: for example, x = 63 gives red 252 and green 3.
                p[0] = static_cast<std::uint8_t>(y * 4);       // blue
                p[1] = static_cast<std::uint8_t>(255 - x * 4); // green
                p[2] = static_cast<std::uint8_t>(x * 4);       // red
                p[3] = 255;
            }
        }
        ramp->updateContent(pixels, 0);
        g->drawImage(*ramp, 380.0f, 220.0f);
        // The point 32, 32 is the centre of the 64 by 64 ramp, so the next draw scales and turns
        // about that centre.
        ramp->setHandle(32.0f, 32.0f);
        g->drawImage(*ramp, 540.0f, 300.0f, 1.5f, 1.0f, 45.0f);
        auto cursor = g->loadImage(L"cursor.png");
        g->drawImage(*cursor, 470.0f, 230.0f, 2.0f, 2.0f, 0.0f);

        // A frame around the card.
        g->setColor(zorgx::Color{255, 255, 255, 255});
        g->drawRectangle(0, 0, W, 1);
        g->drawRectangle(0, H - 1, W, 1);
        g->drawRectangle(0, 0, 1, H);
        g->drawRectangle(W - 1, 0, 1, H);
    }
    const std::filesystem::path folder = std::filesystem::path(CALIQO_BUILD_DIR) / "test-output";
    // create_directories does nothing if the folder already exists.
    std::filesystem::create_directories(folder);
    // The QImage reads the frame's bytes with its stride of bytesPerLine.
    const QImage card(frame.bytes.data(), W, H, frame.bytesPerLine, QImage::Format_RGBA8888);
    ASSERT_TRUE(card.save(QString::fromStdString((folder / "qt_test_card.png").string())));
    // Spot checks: the background, the opaque red rectangle and white text pixels exist.
    EXPECT_EQ(card.pixel(5, 390), qRgb(32, 36, 44));
    // The point (20, 210) lies inside the opaque rectangle at x 10 to 129 and y 200 to 279, left
    // of the blue one that starts at x 70.
    EXPECT_EQ(card.pixel(20, 210), qRgb(200, 40, 40));
}

} // namespace
