// The Graphics object over the recording driver: state, colours, transforms, images and their
// handles, render targets, loaded images, and text with the font cache.

#include "zorgx/graphics.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "fifo_guard.h"
#include "recording_driver.h"
#include "resource_folder.h"
#include "temp_folder.h"
#include "zorgx/font.h"
#include "zorgx/utils.h"

#include "stb_image_write_static.h"

namespace {

using namespace std::string_literals;
using Calls = std::vector<std::string>;
using zorgx_test::FakeContext;
using zorgx_test::RecordingDriver;

// Sets the resource folder for one test and restores it afterwards.

class GraphicsTest : public ::testing::Test {
protected:
    std::shared_ptr<RecordingDriver> driver = std::make_shared<RecordingDriver>();
    std::shared_ptr<FakeContext> context = std::make_shared<FakeContext>(640, 480);
};

TEST_F(GraphicsTest, StartsWithContextSizeAndDefaultState) {
    zorgx::Graphics g(driver, context);
    EXPECT_EQ(g.width(), 640);
    EXPECT_EQ(g.height(), 480);
    EXPECT_EQ(g.color(), (zorgx::Color{255, 255, 255, 255}));
    EXPECT_EQ(g.lineWidth(), 1.0f);
    EXPECT_EQ(g.blend(), zorgx::BLEND_ALPHA);
    EXPECT_EQ(g.filter(), zorgx::FILTER_LINEAR);
    EXPECT_EQ(g.scissor(), (zorgx::Rect{0, 0, 640, 480}));
    EXPECT_EQ(driver->calls,
              (Calls{"setViewport(0,0,640,480)", "setScissor(0,0,640,480)", "setColor(255,255,255)",
                     "setAlpha(1)", "setBlend(1)", "setFilter(3)"}));
    EXPECT_EQ(g.instanceNumber(), zorgx::Graphics::CNT);
}

TEST_F(GraphicsTest, ResizeSetsScissorThenViewportAndNotifies) {
    zorgx::Graphics g(driver, context);
    std::pair<int, int> notified{};
    g.onResize = [&](int w, int h) { notified = {w, h}; };
    g.setScissor(10, 10, 20, 20);
    driver->clearCalls();
    context->resize(800, 600);
    EXPECT_EQ(driver->calls, (Calls{"setScissor(0,0,800,600)", "setViewport(0,0,800,600)"}));
    EXPECT_EQ(g.scissor(), (zorgx::Rect{0, 0, 800, 600}));
    EXPECT_EQ(g.width(), 800);
    EXPECT_EQ(g.height(), 600);
    EXPECT_EQ(notified, (std::pair{800, 600}));
}

TEST_F(GraphicsTest, ContextOutlivingTheGraphicsDoesNotCallIntoIt) {
    { zorgx::Graphics g(driver, context); }
    driver->clearCalls();
    context->resize(10, 10); // must not touch the destroyed Graphics
    context->aux_callback(1, 2);
    EXPECT_TRUE(driver->calls.empty());
}

TEST_F(GraphicsTest, ColourRules) {
    zorgx::Graphics g(driver, context);
    driver->clearCalls();

    g.setColor(static_cast<int>(0x80FF0000u));
    EXPECT_EQ(g.color(), (zorgx::Color{255, 0, 0, 128}));
    EXPECT_EQ(driver->calls,
              (Calls{"setColor(255,0,0)", fmt::format("setAlpha({})", 128 / 255.0f)}));

    driver->clearCalls();
    g.setColor(300.0f, -5.0f, 12.9f);
    EXPECT_EQ(g.color(), (zorgx::Color{255, 0, 12, 128})) << "alpha unchanged";
    EXPECT_EQ(driver->calls, (Calls{"setColor(300,-5,12.9)"})) << "passed on unclamped";

    const struct {
        float alpha;
        std::uint8_t stored;
    } alphas[] = {{1.5f, 255}, {1.0f, 255}, {0.5f, 127}, {0.0f, 0}, {-1.0f, 0}};
    for (const auto& a : alphas) {
        driver->clearCalls();
        g.setAlpha(a.alpha);
        EXPECT_EQ(g.color().a, a.stored) << a.alpha;
        EXPECT_EQ(driver->calls, (Calls{fmt::format("setAlpha({})", a.alpha)}));
    }

    driver->clearCalls();
    g.setColor(zorgx::Color{1, 2, 3, 51});
    EXPECT_EQ(g.color(), (zorgx::Color{1, 2, 3, 51}));
    EXPECT_EQ(driver->calls, (Calls{"setColor(1,2,3)", "setAlpha(0.2)"}));
}

TEST_F(GraphicsTest, DrawingHandsTheTransformFirst) {
    zorgx::Graphics g(driver, context);
    g.translate(5, 6);
    g.setLineWidth(2.5f);
    driver->clearCalls();
    g.drawLine(1, 2, 3, 4);
    g.drawRectangle(zorgx::Rect{10, 20, 15, 22});
    g.drawRectangle(1, 2, -3, -4);
    g.clear(zorgx::Color{1, 2, 3, 0});
    EXPECT_EQ(driver->calls,
              (Calls{"setMatrix(1,0,0,1,5,6)", "drawLine(1,2,3,4,2.5)", "setMatrix(1,0,0,1,5,6)",
                     "drawRectangle(10,20,5,2)", "setMatrix(1,0,0,1,5,6)",
                     "drawRectangle(1,2,-3,-4)", "clear(1,2,3)"}));
}

TEST_F(GraphicsTest, TransformStack) {
    zorgx::Graphics g(driver, context);
    g.translate(10, 0);
    g.pushTransform();
    g.scale(2, 3);
    g.translate(1, 1); // in the scaled space: moves by (2, 3)
    EXPECT_FLOAT_EQ(g.transform().tx, 12.0f);
    EXPECT_FLOAT_EQ(g.transform().ty, 3.0f);
    g.pushTransform();
    g.rotate(90);
    g.popTransform();
    EXPECT_FLOAT_EQ(g.transform().a, 2.0f) << "rotation undone";
    g.popTransform();
    EXPECT_FLOAT_EQ(g.transform().a, 1.0f);
    EXPECT_FLOAT_EQ(g.transform().tx, 10.0f);
    EXPECT_TRUE(g.transform().notIdentity);
    EXPECT_EQ(g.transformDepth(), 0u);
    g.popTransform(); // nothing saved: back to the identity rather than undefined behaviour
    EXPECT_FALSE(g.transform().notIdentity);
}

TEST_F(GraphicsTest, ImagesAreDrawnAtTheirHandleAndFlushed) {
    zorgx::Graphics g(driver, context);
    auto image = g.createImage(10, 10, zorgx::PixelFormat::RGB32, zorgx::TX_DEFAULT);
    image->setHandle(5, 5);
    driver->clearCalls();
    g.drawImage(*image, 100, 50);
    g.drawImage(*image, 100, 50, 1, 2, 3, 4);
    EXPECT_EQ(driver->calls,
              (Calls{"setMatrix(1,0,0,1,0,0)", "drawImage(#1,95,45)", "flush()",
                     "setMatrix(1,0,0,1,0,0)", "drawImage(#1,95,45,1,2,3,4)", "flush()"}));
}

TEST_F(GraphicsTest, ScaledRotatedImageTurnsAboutItsHandle) {
    zorgx::Graphics g(driver, context);
    auto image = g.createImage(10, 10, zorgx::PixelFormat::RGB32, zorgx::TX_DEFAULT);
    image->setHandle(5, 5);
    const zorgx::Transform2d before = g.transform();
    driver->clearCalls();
    g.drawImage(*image, 100, 50, 2, 2, 90);
    ASSERT_EQ(driver->callsNamed("drawImage"), (Calls{"drawImage(#1,0,0)"}));
    // The image's corners land on the square 90..110 x 40..60.
    const zorgx::Transform2d& m = driver->matrix;
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (auto [x, y] : {std::pair{0.f, 0.f}, {10.f, 0.f}, {10.f, 10.f}, {0.f, 10.f}}) {
        minX = std::min(minX, m.mapX(x, y));
        maxX = std::max(maxX, m.mapX(x, y));
        minY = std::min(minY, m.mapY(x, y));
        maxY = std::max(maxY, m.mapY(x, y));
    }
    EXPECT_NEAR(minX, 90, 1e-4);
    EXPECT_NEAR(maxX, 110, 1e-4);
    EXPECT_NEAR(minY, 40, 1e-4);
    EXPECT_NEAR(maxY, 60, 1e-4);
    // The top-left corner of the image ends up top-right: turned clockwise.
    EXPECT_NEAR(m.mapX(0, 0), 110, 1e-4);
    EXPECT_NEAR(m.mapY(0, 0), 40, 1e-4);
    EXPECT_EQ(driver->calls.back(), "flush()");
    EXPECT_EQ(g.transform().a, before.a);
    EXPECT_EQ(g.transform().tx, before.tx);
    EXPECT_EQ(g.transformDepth(), 0u);
}

TEST_F(GraphicsTest, OnlyRenderTargetsBecomeTargets) {
    zorgx::Graphics g(driver, context);
    auto plain = g.createImage(4, 4, zorgx::PixelFormat::RGB32, zorgx::TX_DEFAULT);
    auto target = g.createImage(4, 4, zorgx::PixelFormat::RGB32, zorgx::TX_RENDERTARGET);
    driver->clearCalls();
    try {
        g.setTarget(plain.get());
        FAIL() << "flags 3 accepted as a target";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Graphics::setTarget: Image is not TX_RENDERTARGET.");
    }
    EXPECT_EQ(g.target(), nullptr);
    EXPECT_TRUE(driver->calls.empty());
    g.setTarget(target.get());
    g.setTarget(nullptr);
    EXPECT_EQ(driver->calls, (Calls{"setTarget(#2)", "setTarget(null)"}));
}

TEST_F(GraphicsTest, LoadImageGivesBlueFirstPixelsWithOpaqueAlpha) {
    TempFolder folder;
    const unsigned char rgb[] = {10, 20, 30, 40, 50, 60}; // two pixels, no alpha
    ASSERT_NE(stbi_write_png((folder.path() / "two.png").c_str(), 2, 1, 3, rgb, 6), 0);
    ScopedResourceFolder resources(folder.path());
    zorgx::Graphics g(driver, context);
    auto image = g.loadImage(L"two.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getFlags(), zorgx::TX_DEFAULT);
    EXPECT_EQ(image->getFormat(), zorgx::PixelFormat::RGB32);
    EXPECT_EQ(image->size(), (zorgx::Vec2<int>{2, 1}));
    auto* recorded = driver->images.back().get();
    EXPECT_EQ(recorded->pixels, (std::vector<std::uint8_t>{30, 20, 10, 255, 60, 50, 40, 255}));

    try {
        g.loadImage(L"missing.png");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "File does not exist: " + (folder.path() / "missing.png").string());
    }
}

class GraphicsTextTest : public GraphicsTest {
protected:
    ScopedResourceFolder resources{build_data_folder()};
};

TEST_F(GraphicsTextTest, FontCacheLoadsEachFileAndSizeOnce) {
    zorgx::Graphics g(driver, context);
    zorgx::ImageFont* a = g.createFont("arial.ttf", 18);
    zorgx::ImageFont* b = g.createFont("arial.ttf", 18);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_NE(g.createFont("arial.ttf", 12), a);
    EXPECT_EQ(a->size(), 18u);
    EXPECT_EQ(a->name(), (build_data_folder() / "arial.ttf").string());
}

TEST_F(GraphicsTextTest, UnusableFontFallsBackToTheDefaultFont) {
    zorgx::Graphics g(driver, context);
    zorgx::ImageFont* font = g.createFont("no-such-font.ttf", 14);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font, g.createFont("arial.ttf", 14));
    EXPECT_EQ(font, g.createFont("no-such-font.ttf", 14)) << "cached under its own key too";
}

// Fonts asked for in passing (by scripts) are kept among the last few only: the least recently
// used go first, but never the current font nor one createFont handed out.
TEST_F(GraphicsTextTest, TransientFontsAreKeptLeastRecentlyUsedFirst) {
    zorgx::Graphics g(driver, context);
    std::string failure;
    zorgx::ImageFont* kept = g.createFont("arial.ttf", 18);
    zorgx::ImageFont* current = g.createTransientFont("arial.ttf", 5, failure);
    g.setFont(current);
    zorgx::ImageFont* recent = g.createTransientFont("OpenSans-Regular.ttf", 30, failure);
    for (unsigned size = 40; size < 140; ++size) {
        g.createTransientFont("arial.ttf", size % 100 + 20, failure);
        EXPECT_EQ(g.createTransientFont("OpenSans-Regular.ttf", 30, failure), recent) << size;
        EXPECT_LE(g.cachedFonts(), zorgx::Graphics::max_transient_fonts + 1) << size;
    }
    EXPECT_EQ(failure, "");
    EXPECT_EQ(g.createTransientFont("arial.ttf", 5, failure), current);
    EXPECT_EQ(g.createTransientFont("arial.ttf", 18, failure), kept);
    EXPECT_EQ(g.createFont("arial.ttf", 18), kept);
    EXPECT_NO_THROW(g.drawString(L"still there", 0.0f, 0.0f));
}

// Transient fonts also go when their glyph images together grow too large, the driver's batch
// drawn first, since it may still hold their images.
TEST_F(GraphicsTextTest, TransientFontsGoWhenTheirPagesGrowTooLarge) {
    zorgx::Graphics g(driver, context);
    std::string failure;
    for (unsigned size = 2000; size < 2028; ++size) {
        g.setFont(g.createTransientFont("arial.ttf", size, failure));
        g.drawString(L"A", 0.0f, 0.0f);
        ASSERT_GT(g.getFont()->pageBytes(), 0u);
    }
    // The glyph at these sizes takes an eighth of the bound: of the 28 fonts, about ten stay.
    EXPECT_LE(g.cachedFonts(), 10u);
    EXPECT_GT(driver->count("flush"), 0u);
}

// A font keeps the images of its glyphs up to a bound: an image beyond it makes the others go,
// the driver's batch drawn first.
TEST_F(GraphicsTextTest, AFontKeepsItsPagesUpToABound) {
    zorgx::Graphics g(driver, context);
    zorgx::ImageFont* font = g.createFont("arial.ttf", 1800);
    g.setFont(font);
    driver->clearCalls();
    std::size_t largest = 0;
    for (const wchar_t c : std::wstring(L"ABCDEFGHMW")) {
        g.drawString(std::wstring(1, c), 0.0f, 0.0f);
        largest = std::max(largest, font->pageBytes());
    }
    EXPECT_LE(largest, zorgx::ImageFont::max_page_bytes);
    EXPECT_GT(driver->count("flush"), 0u);
}

// The size asked for is the size drawn: a glyph is rasterised at its size, or, when it is
// larger than a glyph image may be, drawn scaled up to it.
TEST_F(GraphicsTextTest, TextIsDrawnAtTheSizeAskedFor) {
    zorgx::Graphics g(driver, context);
    std::string failure;
    for (const unsigned size : {200u, 600u, 1500u, 3000u, 16384u, 60000u}) {
        SCOPED_TRACE(size);
        zorgx::ImageFont* font = g.createTransientFont("arial.ttf", size, failure);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->size(), size);
        g.setFont(font);
        driver->clearCalls();
        g.drawString(L"W", 0.0f, 0.0f);
        const auto drawn = driver->argumentsOf("drawImage");
        ASSERT_EQ(drawn.size(), 1u);
        // The matrix in force while the glyph was drawn scales its source rectangle.
        const auto matrices = driver->argumentsOf("setMatrix");
        const bool scaled = size > static_cast<unsigned>(zorgx::ImageFont::max_glyph_extent);
        ASSERT_EQ(matrices.size(), scaled ? 3u : 1u);
        const float scale = matrices[scaled ? 1 : 0][3];
        const float height = drawn[0][5] * scale;
        // "W" stands as high as the capitals of the font: 0.688 of the size.
        EXPECT_NEAR(height / static_cast<float>(size), 0.688f, 0.01f);
        EXPECT_LE(drawn[0][4], static_cast<float>(zorgx::ImageFont::max_glyph_extent));
        EXPECT_LE(drawn[0][5], static_cast<float>(zorgx::ImageFont::max_glyph_extent));
        EXPECT_EQ(driver->matrix.a, 1.0f) << "the transform is restored after the glyph";
        // The line height is the size's own: 1.149 of the size in this font.
        EXPECT_NEAR(static_cast<float>(font->lineHeight()) / static_cast<float>(size), 1.149f,
                    0.01f);
    }
    EXPECT_EQ(failure, "");
}

// However many sizes a script asks for, and however large, the glyph images the fonts hold stay
// within the bounds: those of the fonts other than the current one, and the current one's.
TEST_F(GraphicsTextTest, GlyphImagesOfManySizesStayWithinTheBudget) {
    zorgx::Graphics g(driver, context);
    std::string failure;
    const std::size_t budget =
        zorgx::Graphics::max_transient_font_bytes + 2 * zorgx::ImageFont::max_page_bytes;
    std::size_t largest = 0;
    for (unsigned i = 0; i < 160; ++i) {
        const unsigned size = 1 + (i * 7919u) % 65535u;
        g.setFont(g.createTransientFont("arial.ttf", size, failure));
        g.drawString(L"W", 0.0f, 0.0f);
        driver->clearCalls();
        largest = std::max(largest, g.fontPageBytes());
        ASSERT_LE(g.fontPageBytes(), budget) << size;
        ASSERT_LE(g.cachedFonts(), zorgx::Graphics::max_transient_fonts + 1) << size;
    }
    EXPECT_GT(largest, zorgx::Graphics::max_transient_font_bytes / 2) << "the budget was used";
    EXPECT_EQ(failure, "");
}

// A font file is a name inside the resource folder: a name that leads out of it is refused, and
// only a regular file is ever opened; a FIFO would hold the caller in open() until a writer
// came. Refused names are drawn with the default font and told through the failure text.
TEST_F(GraphicsTest, FontFilesAreRegularFilesInsideTheResourceFolder) {
    TempFolder root;
    const std::filesystem::path data = root.path() / "data";
    std::filesystem::create_directories(data / "sub");
    std::filesystem::create_directories(data / "folder.ttf");
    std::filesystem::copy_file(build_data_folder() / "arial.ttf", data / "arial.ttf");
    std::filesystem::copy_file(build_data_folder() / "OpenSans-Regular.ttf",
                               root.path() / "outside.ttf");
    ASSERT_TRUE(make_fifo(data / "pipe.ttf"));
    ASSERT_TRUE(make_fifo(root.path() / "pipe.ttf"));
    std::filesystem::create_symlink("pipe.ttf", data / "link-to-pipe.ttf");
    std::filesystem::create_symlink("arial.ttf", data / "link.ttf");
    ScopedResourceFolder resources(data);

    struct Case {
        std::string name;
        const char* refusal;        // part of the failure text; null: the file is loaded
        std::filesystem::path fifo; // the FIFO a blocked open would wait on
    };
    const char* outside = "is not in the resource folder";
    const char* irregular = "(not a regular file)";
    const std::filesystem::path inner = data / "pipe.ttf";
    const Case cases[] = {
        {"arial.ttf", nullptr, inner},
        {"sub/../arial.ttf", nullptr, inner},
        {"link.ttf", nullptr, inner},
        {"../outside.ttf", outside, inner},
        {"sub/../../outside.ttf", outside, inner},
        {(root.path() / "outside.ttf").string(), outside, inner},
        {"../pipe.ttf", outside, root.path() / "pipe.ttf"},
        {"pipe.ttf", irregular, inner},
        {"link-to-pipe.ttf", irregular, inner},
        {"folder.ttf", irregular, inner},
        {"arial.ttf\0/../../outside.ttf"s, "NUL", inner},
    };
    zorgx::Graphics g(driver, context);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string failure;
        zorgx::ImageFont* font = nullptr;
        // Every font is opened on a thread of its own: one that waits for a writer is freed
        // again after the wait, and the test fails instead of hanging.
        EXPECT_TRUE(returns_without_waiting_for_a_writer(
            c.fifo, [&] { font = g.createTransientFont(c.name, 14, failure); }));
        ASSERT_NE(font, nullptr);
        if (c.refusal) {
            EXPECT_NE(failure.find(c.refusal), std::string::npos) << failure;
            EXPECT_EQ(font, g.createTransientFont("arial.ttf", 14, failure)) << "default font";
        } else {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(font->name(), (data / c.name).string());
        }
    }
    // Fonts the program itself asks for follow the same rule.
    zorgx::ImageFont* fromOutside = nullptr;
    zorgx::ImageFont* fromPipe = nullptr;
    EXPECT_TRUE(returns_without_waiting_for_a_writer(inner, [&] {
        fromOutside = g.createFont("../outside.ttf", 16);
        fromPipe = g.createFont("pipe.ttf", 16);
    }));
    EXPECT_EQ(fromOutside, g.createFont("arial.ttf", 16));
    EXPECT_EQ(fromPipe, g.createFont("arial.ttf", 16));
}

TEST_F(GraphicsTextTest, PenPositionIsRoundedOncePerGlyph) {
    zorgx::Graphics g(driver, context);
    zorgx::ImageFont* font = g.createFont("arial.ttf", 18);
    g.setFont(font);
    const zorgx::Glyph* glyph = font->getGlyph(driver.get(), L'H');
    ASSERT_NE(glyph, nullptr);
    const struct {
        float x;
        int column;
    } cases[] = {{10.4f, 10}, {10.5f, 11}, {-0.7f, 0}};
    for (const auto& c : cases) {
        driver->clearCalls();
        g.drawString(L"H", c.x, 0.0f);
        const auto draws = driver->callsNamed("drawImage");
        ASSERT_EQ(draws.size(), 1u);
        const std::string expected =
            fmt::format("drawImage(#{},{},{},", driver->images.size(),
                        static_cast<float>(c.column) + glyph->offsetX, glyph->offsetY);
        EXPECT_EQ(draws[0].substr(0, expected.size()), expected) << c.x;
    }
}

TEST_F(GraphicsTextTest, EmptyTextOnlyHandsTheTransform) {
    zorgx::Graphics g(driver, context);
    g.setFont(g.createFont("arial.ttf", 18));
    driver->clearCalls();
    g.drawString(L"", 1.0f, 2.0f);
    EXPECT_EQ(driver->calls, (Calls{"setMatrix(1,0,0,1,0,0)"}));
}

TEST_F(GraphicsTextTest, CharacterWithoutGlyphDoesNotMoveThePen) {
    zorgx::Graphics g(driver, context);
    g.setFont(g.createFont("arial.ttf", 18));
    g.drawString(L"AB", 0.0f, 0.0f); // build the page first
    driver->clearCalls();
    g.drawString(L"AB", 0.0f, 0.0f);
    const auto plain = driver->callsNamed("drawImage");
    driver->clearCalls();
    // U+0378 is unassigned: no glyph in any font.
    g.drawString(std::wstring(L"A") + wchar_t(0x378) + L"B", 0.0f, 0.0f);
    EXPECT_EQ(driver->callsNamed("drawImage"), plain);
}

TEST_F(GraphicsTextTest, GlyphsAreCutFromTheirPageAtPixelSize) {
    zorgx::Graphics g(driver, context);
    zorgx::ImageFont* font = g.createFont("arial.ttf", 18);
    g.setFont(font);
    g.drawString(L"W", 0.0f, 0.0f);
    const zorgx::Glyph* glyph = font->getGlyph(driver.get(), L'W');
    const zorgx::Image* page = font->getGlyphPage(driver.get(), glyph);
    ASSERT_NE(page, nullptr);
    const auto size = page->size();
    const auto draws = driver->callsNamed("drawImage");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0],
              fmt::format("drawImage(#{},{},{},{},{},{},{})", page->getInternal(0), glyph->offsetX,
                          glyph->offsetY, glyph->x, glyph->y, glyph->width, glyph->height));
    EXPECT_EQ(size.x & (size.x - 1), 0) << "page width is a power of two";
}

TEST_F(GraphicsTextTest, NoFontSetDrawsWithTheDefaultFont) {
    zorgx::Graphics g(driver, context);
    ASSERT_EQ(g.getFont(), nullptr);
    EXPECT_NO_THROW(g.drawString(L"Hi", 0.0f, 0.0f));
    EXPECT_EQ(driver->count("drawImage"), 2u);
}

TEST_F(GraphicsTest, NoUsableFontAtAllIsAStandardException) {
    TempFolder empty;
    ScopedResourceFolder resources(empty.path());
    zorgx::Graphics g(driver, context);
    try {
        g.drawString(L"Hi", 0.0f, 0.0f);
        FAIL() << "drew without any font";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid font.");
    }
    EXPECT_THROW(g.createFont("arial.ttf", 18), std::runtime_error);
}

} // namespace
