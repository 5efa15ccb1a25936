// Draws a test card through the OpenGL back end and writes it for review to
// <build>/test-output/gl_test_card.png, beside the QPainter back end's card.
#include <filesystem>

#include "base/pixmap.h"
#include "gl_test_support.h"
#include "stb_image_write_static.h"

namespace {

class GlCard : public GlTest {
protected:
    // The constructor sets the larger card size because the fixture's SetUp runs afterwards and
    // sizes the fake context and the render target from width and height.
    GlCard() {
        width = 640;
        height = 400;
    }
};

TEST_F(GlCard, TestCard) {
    zorgx::Graphics& g = *graphics;
    // This clear colour is what the check at (5, 390) expects, since nothing else is drawn in that
    // corner.
    g.clear(zorgx::Color{32, 36, 44, 255});

    g.setFont(g.createFont("arial.ttf", 18));
    g.drawString(L"Arial 18 (Liberation Sans): The quick brown fox 0123456789", 10.0f, 8.0f);
    g.setColor(zorgx::Color{255, 200, 0, 255});
    g.drawString(L"Umlaute \u00e4\u00f6\u00fc\u00df, \u00b5m, \u00b0, \u20ac", 10.0f, 32.0f);
    g.setFont(g.createFont("OpenSans-Regular.ttf", 24));
    g.setColor(zorgx::Color{120, 220, 255, 255});
    g.drawString(L"Open Sans 24: 12.345 mm\u00b2", 10.0f, 58.0f);
    g.setFont(g.createFont("OpenSans-Regular.ttf", 12));
    g.setColor(zorgx::Color{255, 255, 255, 160});
    g.drawString(L"Open Sans 12 at alpha 160", 10.0f, 92.0f);

    g.setColor(zorgx::Color{255, 255, 255, 255});
    for (int i = 0; i < 5; ++i) {
        g.setLineWidth(static_cast<float>(i + 1));
        g.drawLine(10.0f, 120.0f + 12.0f * i, 200.0f, 120.0f + 12.0f * i);
    }
    g.setLineWidth(1.0f);
    g.setColor(zorgx::Color{0, 255, 0, 255});
    // Nine lines fan out from (220, 180) to points 20 pixels apart along y 120, from vertical at i
    // 0 to x 380 at i 8.
    for (int i = 0; i <= 8; ++i) {
        g.drawLine(220.0f, 180.0f, 220.0f + 20.0f * i, 120.0f);
    }
    g.setColor(zorgx::Color{255, 0, 0, 255});
    g.setLineWidth(2.0f);
    g.drawLine(400.0f, 120.0f, 460.0f, 180.0f);
    g.drawLine(460.0f, 120.0f, 400.0f, 180.0f);

    g.setColor(zorgx::Color{200, 40, 40, 255});
    g.drawRectangle(10, 200, 120, 80);
    g.setColor(zorgx::Color{40, 40, 220, 128});
    g.drawRectangle(70, 240, 120, 80);
    // The translation and rotation hold only until popTransform. The rectangle is centred on the
    // moved origin, so it ends up centred on (280, 260).
    g.pushTransform();
    g.translate(280.0f, 260.0f);
    g.rotate(30.0f);
    g.setColor(zorgx::Color{250, 250, 250, 255});
    g.drawRectangle(-40.0f, -25.0f, 80.0f, 50.0f);
    g.popTransform();

    auto ramp = g.createImage(64, 64, zorgx::PixelFormat::RGB32, zorgx::TX_DEFAULT);
    zorgx::Pixmap rampPixels(64, 64, 256, zorgx::PixelFormat::RGB32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // The pitch of 256 is 64 pixels of four bytes each. The bytes go blue, green, red,
            // alpha, so blue grows downward, red grows to the right and green falls, each reaching
            // at most 63 * 4 = 252.
            std::uint8_t* p = rampPixels.data() + y * 256 + 4 * x;
            p[0] = static_cast<std::uint8_t>(y * 4);
            p[1] = static_cast<std::uint8_t>(255 - x * 4);
            p[2] = static_cast<std::uint8_t>(x * 4);
            p[3] = 255;
        }
    }
    ramp->updateContent(rampPixels, 0);
    g.drawImage(*ramp, 380.0f, 220.0f);
    // Moves the handle to the centre of the 64 x 64 image before the scaled and rotated draw.
    ramp->setHandle(32.0f, 32.0f);
    g.drawImage(*ramp, 540.0f, 300.0f, 1.5f, 1.0f, 45.0f);
    auto cursor = g.loadImage(L"cursor.png");
    g.drawImage(*cursor, 470.0f, 230.0f, 2.0f, 2.0f, 0.0f);

    // A Bayer mosaic of colour bars, demosaiced by the shader, smooth and pixel-exact.
    zorgx::Pixmap bayer(48, 32, 48, zorgx::PixelFormat::RGGB8);
    const int bars[4][3] = {{230, 40, 40}, {40, 200, 40}, {40, 60, 230}, {230, 230, 230}};
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 48; ++x) {
            const int* c = bars[x / 12];
            // Gives the RGGB phase: even row and even column take red (0), odd row and odd column
            // take blue (2), and the rest take green (1). Each bar is 12 columns wide, so there
            // are four bars over the 48 columns.
            const int k = (y & 1) == 0 ? ((x & 1) == 0 ? 0 : 1) : ((x & 1) == 0 ? 1 : 2);
            bayer.data()[y * 48 + x] = static_cast<std::uint8_t>(c[k]);
        }
    }
    auto mosaic = g.createImage(48, 32, zorgx::PixelFormat::RGGB8, zorgx::TX_DEFAULT);
    mosaic->updateContent(bayer, 0);
    g.setColor(zorgx::Color{255, 255, 255, 255});
    // Nearest filtering draws the mosaic pixel-exact at 1:1. Linear filtering then draws it smooth
    // at twice the size beside it.
    g.setFilter(zorgx::FILTER_NEAREST);
    g.drawImage(*mosaic, 200.0f, 330.0f);
    g.setFilter(zorgx::FILTER_LINEAR);
    g.drawImage(*mosaic, 260.0f, 330.0f, 2.0f, 2.0f, 0.0f);

    // Draws a one-pixel white frame on each edge of the target. The last column and row are width
    // - 1 and height - 1.
    g.drawRectangle(0, 0, width, 1);
    g.drawRectangle(0, height - 1, width, 1);
    g.drawRectangle(0, 0, 1, height);
    g.drawRectangle(width - 1, 0, 1, height);

    const auto card = pixels();
    const auto folder = std::filesystem::path(CALIQO_BUILD_DIR) / "test-output";
    std::filesystem::create_directories(folder);
    // stbi_write_png returns 0 on failure. The read-back is already top line first with a stride
    // of width * 4 bytes, which is the layout the writer takes.
    ASSERT_NE(stbi_write_png((folder / "gl_test_card.png").c_str(), width, height, 4, card.data(),
                             width * 4),
              0);
    EXPECT_EQ(rgba(card, 5, 390, width), (std::vector<int>{32, 36, 44, 255}));
    // (20, 210) lies inside the first rectangle and left of the half-transparent one, which starts
    // at x 70.
    EXPECT_EQ(rgba(card, 20, 210, width), (std::vector<int>{200, 40, 40, 255}));
    // The middle of the first bar is red, of the third blue.
    EXPECT_GT(rgba(card, 205, 345, width)[0], 200);
    EXPECT_GT(rgba(card, 229, 345, width)[2], 200);
}

} // namespace
