// The OpenGL back end drawing into a framebuffer-target image, read back and compared with what
// the drawing calls ask for.
#include "zorgx/opengl/gl_graphics.h"

#include <stdexcept>
#include <string>

#include "gl_test_support.h"
#include "zorgx/font.h"
#include "zorgx/opengl/gl_shader.h"

namespace {

using zorgx::Color;

TEST_F(GlTest, StartsWhiteWithTheTextureProgram) {
    zorgx::OpenGL::glGraphics fresh;
    EXPECT_EQ(fresh.currentShader(), fresh.textureShader());
    EXPECT_NE(fresh.simpleShader(), nullptr);
    // Mesa's software renderer of the test display (softpipe in the sanitizer builds).
    const std::string device = fresh.deviceName();
    EXPECT_TRUE(device.find("llvmpipe") != std::string::npos ||
                device.find("softpipe") != std::string::npos)
        << device;

    graphics->clear(0, 0, 0);
    graphics->drawRectangle(0, 0, 4, 4); // the Graphics' white
    EXPECT_EQ(rgba(pixels(), 1, 1, width), (std::vector<int>{255, 255, 255, 255}));
}

TEST_F(GlTest, VersionStringsAreLoggedOncePerProcess) {
    zorgx::OpenGL::glGraphics another;
    const std::string log = process_log().str();
    std::size_t count = 0;
    for (auto pos = log.find("GL_VERSION: "); pos != std::string::npos;
         pos = log.find("GL_VERSION: ", pos + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 1u) << log;
    EXPECT_NE(log.find("GL_VERSION: 3.3 (Compatibility Profile)"), std::string::npos) << log;
    EXPECT_NE(log.find("GL_VENDOR: "), std::string::npos);
    EXPECT_NE(log.find("GL_RENDERER: "), std::string::npos);
    EXPECT_NE(log.find("GLSL_VERSION: "), std::string::npos);
}

TEST_F(GlTest, ClearRectanglesAndAlpha) {
    graphics->clear(37, 37, 38);
    graphics->setColor(255.0f, 0.0f, 0.0f);
    graphics->drawRectangle(10, 5, 20, 10);
    graphics->setColor(Color{0, 0, 255, 128});
    graphics->drawRectangle(40, 30, 10, 10);
    const auto p = pixels();
    EXPECT_EQ(rgba(p, 0, 0, width), (std::vector<int>{37, 37, 38, 255}));
    EXPECT_EQ(rgba(p, 10, 5, width), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(rgba(p, 29, 14, width), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(rgba(p, 30, 5, width), (std::vector<int>{37, 37, 38, 255}));
    EXPECT_EQ(rgba(p, 9, 5, width), (std::vector<int>{37, 37, 38, 255}));
    EXPECT_EQ(rgba(p, 29, 15, width), (std::vector<int>{37, 37, 38, 255}));
    // Half-transparent blue over the clear colour.
    const auto blended = rgba(p, 45, 35, width);
    EXPECT_NEAR(blended[0], 18, 2);
    EXPECT_NEAR(blended[2], 147, 2);
    EXPECT_EQ(blended[3], 255);
}

TEST_F(GlTest, LinesAreWidenedAcrossTheAxis) {
    graphics->clear(0, 0, 0);
    graphics->setLineWidth(4.0f);
    graphics->drawLine(0, 10, 100, 10); // covers y 8 to 12
    graphics->setLineWidth(2.0f);
    graphics->drawLine(50, 20, 50, 40); // steep: widened across x, columns 49 and 50
    const auto p = pixels();
    for (int y = 6; y < 15; ++y) {
        EXPECT_EQ(rgba(p, 30, y, width)[0], (y >= 8 && y < 12) ? 255 : 0) << "row " << y;
    }
    for (int x = 46; x < 54; ++x) {
        EXPECT_EQ(rgba(p, x, 30, width)[0], (x == 49 || x == 50) ? 255 : 0) << "column " << x;
    }
}

TEST_F(GlTest, ScissorClipsInTargetPixels) {
    graphics->clear(0, 0, 0);
    graphics->translate(100, 100); // not applied to the scissor
    graphics->setScissor(10, 20, 30, 10);
    graphics->resetTransform();
    graphics->setColor(0.0f, 255.0f, 0.0f);
    graphics->drawRectangle(0, 0, width, height);
    auto p = pixels();
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    auto green = [&](int x, int y) { return rgba(p, x, y, width)[1] == 255; };
    EXPECT_TRUE(green(10, 20));
    EXPECT_TRUE(green(39, 29));
    EXPECT_FALSE(green(9, 20));
    EXPECT_FALSE(green(40, 20));
    EXPECT_FALSE(green(10, 19));
    EXPECT_FALSE(green(10, 30));

    // A scissor equal to the viewport switches the test off.
    graphics->setScissor(0, 0, width, height);
    graphics->drawRectangle(0, 0, 2, 2);
    p = pixels();
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_TRUE(green(0, 0));
}

TEST_F(GlTest, QuadsAreBatched) {
    graphics->flush();
    const auto calls = driver->stats().drawCalls;
    for (int i = 0; i < 257; ++i) {
        graphics->drawRectangle(static_cast<float>(i % 64), 0.0f, 1.0f, 1.0f);
    }
    EXPECT_EQ(driver->stats().drawCalls, calls + 1) << "the 257th quad drew the first 256";
    EXPECT_EQ(driver->stats().lastIndexCount, 1536);
    graphics->flush();
    EXPECT_EQ(driver->stats().drawCalls, calls + 2);
    EXPECT_EQ(driver->stats().lastIndexCount, 6);

    // Rectangles and lines share the untextured program: one batch.
    graphics->drawRectangle(0, 0, 1, 1);
    graphics->drawLine(0, 0, 5, 5);
    graphics->drawRectangle(2, 2, 1, 1);
    EXPECT_EQ(driver->batchCount(), 12);
    EXPECT_EQ(driver->stats().drawCalls, calls + 2);
    // An image starts a new batch and is drawn at once.
    auto image = graphics->createImage(2, 2, zorgx::PixelFormat::RGB32, zorgx::TX_DEFAULT);
    graphics->drawImage(*image, 0.0f, 0.0f);
    EXPECT_EQ(driver->stats().drawCalls, calls + 4);
    EXPECT_EQ(driver->batchCount(), 0);

    // State set to what it is already draws nothing.
    graphics->drawRectangle(0, 0, 1, 1);
    driver->setBlend(zorgx::BLEND_ALPHA);
    driver->setTarget(target.get());
    driver->setShader(driver->simpleShader());
    EXPECT_EQ(driver->stats().drawCalls, calls + 4);
    EXPECT_EQ(driver->batchCount(), 4);
}

TEST_F(GlTest, UnknownBlendModeIsRefused) {
    graphics->clear(0, 0, 0);
    try {
        driver->setBlend(static_cast<zorgx::BlendMode>(7));
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid BlendMode.");
    }
    graphics->drawRectangle(0, 0, 2, 2); // still draws with the previous mode
    EXPECT_EQ(rgba(pixels(), 1, 1, width)[0], 255);
}

TEST_F(GlTest, GlyphsOfATextShareOneDrawCall) {
    graphics->clear(0, 0, 0);
    zorgx::ImageFont* font = graphics->createFont("arial.ttf", 18);
    graphics->setFont(font);
    graphics->flush();
    font->getGlyph(driver.get(), L'H'); // the page exists before counting
    const auto calls = driver->stats().drawCalls;
    graphics->setColor(Color{255, 255, 0, 255});
    graphics->drawString(L"Hello", 2.0f, 2.0f);
    EXPECT_EQ(driver->batchCount(), 20);
    const auto p = pixels();
    EXPECT_EQ(driver->stats().drawCalls, calls + 1);
    int lit = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto c = rgba(p, x, y, width);
            if (c[0] > 0) {
                ++lit;
                EXPECT_EQ(c[2], 0) << "yellow text";
                EXPECT_LT(y, 2 + font->lineHeight());
            }
        }
    }
    EXPECT_GT(lit, 40);
}

} // namespace

// A toolkit that renders a widget into a framebuffer object of its own (Qt) makes that object
// the target of a null target; a later image target and the return to null both follow it.
TEST_F(GlTest, NullTargetDrawsIntoTheDefaultFramebuffer) {
    zorgx::OpenGL::glImage other(width, height, zorgx::PixelFormat::RGB32, zorgx::TX_RENDERTARGET);
    graphics->setTarget(nullptr);
    driver->setDefaultFramebuffer(target->framebuffer());
    graphics->setViewport(0, 0, width, height);
    graphics->setScissor(0, 0, width, height);
    graphics->setColor(255.0f, 0.0f, 0.0f);
    graphics->drawRectangle(0, 0, 8, 8);
    EXPECT_EQ(rgba(pixels(), 2, 2, width), (std::vector<int>{255, 0, 0, 255}));

    graphics->setTarget(&other);
    graphics->clear(0, 0, 0);
    graphics->setTarget(nullptr);
    graphics->setColor(0.0f, 255.0f, 0.0f);
    graphics->drawRectangle(10, 0, 8, 8);
    const auto p = pixels();
    EXPECT_EQ(rgba(p, 12, 2, width), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(rgba(p, 2, 2, width), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(rgba(read_back(other), 12, 2, width), (std::vector<int>{0, 0, 0, 255}));
}
