// The live-view controller with the OpenGL back end under its own Xvfb: frames handed over
// through OpenGL pixel buffers (mapped while the streaming side writes, unmapped for the
// upload), drawn turned and mirrored where the cursor's pixel report finds them, with the zoom
// label and two messages; raw camera formats shown in colour. The picture goes to
// <build>/test-output/live_view.png for review.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app_core/application_context.h"
#include "controllers/live_view_controller.h"
#include "fake_application_context.h"
#include "fake_live_view.h"
#include "gl_test_support.h"
#include "imagesource/image_type.h"
#include "imageutil/image.h"
#include "stb_image_write_static.h"
#include "zorgx/gui/gui.h"
#include "zorgx/opengl/pixelbuffer.h"

#if defined(CALIQO_HAVE_IMG_FILTER)
#include "bayer_fixture.h"
#endif

std::ostringstream& process_log() {
    static std::ostringstream log;
    return log;
}

namespace {

using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;
using zor_imagesource::video_format;

// Display buffers in graphics memory, as the program's context makes them.
class GlBufferContext : public app_test::FakeApplicationContext {
public:
    std::shared_ptr<zorgx::IImageBuffer> create_pixel_buffer(int width, int height, int stride,
                                                             zorgx::PixelFormat format) override {
        ++made;
        return std::make_shared<zorgx::OpenGL::Pixelbuffer>(
            static_cast<unsigned>(width), static_cast<unsigned>(height),
            static_cast<unsigned>(stride), format, 0u);
    }
    int made = 0;
};

constexpr int frame_width = 64;
constexpr int frame_height = 48;

// A frame of 8 x 8 blocks, each in its own colour; `shift` changes every colour.
struct Pattern {
    explicit Pattern(int shift) : bytes(frame_width * frame_height * 4) {
        for (int y = 0; y < frame_height; ++y) {
            for (int x = 0; x < frame_width; ++x) {
                for (int k = 0; k < 3; ++k) {
                    bytes[(y * frame_width + x) * 4 + k] = colour(x, y, shift)[k];
                }
            }
        }
        descriptor = {image_type::RGB32, frame_width, frame_height,
                      frame_width * 4,   false,       bytes.data()};
    }
    // Blue, green, red of the block holding pixel (x, y).
    static std::array<std::uint8_t, 3> colour(int x, int y, int shift) {
        const int bx = x / 8;
        const int by = y / 8;
        return {static_cast<std::uint8_t>(40 * bx + shift), static_cast<std::uint8_t>(40 * by),
                static_cast<std::uint8_t>(250 - 30 * bx - shift)};
    }
    std::vector<std::uint8_t> bytes;
    image_descriptor descriptor;
};

class LiveViewGlTest : public GlTest {
protected:
    void SetUp() override {
        width = 320;
        height = 240;
        GlTest::SetUp();
        application::set_context(buffers);
        view->g = graphics.get();
        toolkit.initialize(*graphics);
        view->ui = &toolkit;
        controller = std::make_shared<app::LiveViewController>(view);
        controller->clock = [this] { return now; };
        controller->mousePixelCallback = [this](app::LiveViewController*, zorgx::Vec2<float> p) {
            reported = p;
        };
        format.type = image_type::RGB32;
        format.width = frame_width;
        format.height = frame_height;
        format.bytes_per_pixel = 4;
    }
    void TearDown() override {
        controller.reset();
        toolkit.deinitialize();
        application::set_context(nullptr);
        GlTest::TearDown();
    }

    void frame(const Pattern& pattern) {
        now += 20'000;
        controller->updateImage(pattern.descriptor, format, false);
    }
    // One paint as the Qt live view does it, then the picture read back.
    std::vector<std::uint8_t> paint() {
        now += 16'000;
        graphics->setViewport(0, 0, width, height);
        graphics->setScissor(0, 0, width, height);
        graphics->clear(37, 38, 38);
        graphics->setBlend(zorgx::BLEND_NONE);
        graphics->setColor(static_cast<int>(0xffffffff));
        view->draw(*graphics);
        return pixels();
    }
    // Where the drawn picture holds an image pixel, it is the one the cursor reports there.
    int check_against_pixel_report(const std::vector<std::uint8_t>& picture, int shift) {
        int checked = 0;
        for (int y = 2; y < height; y += 5) {
            for (int x = 2; x < width; x += 5) {
                const zorgx::Vec2<float> data = controller->DataPointFromWindowPoint(
                    {static_cast<float>(x), static_cast<float>(y)});
                const zorgx::Vec2<float> shown = controller->dataSize();
                if (data.x < 0 || data.y < 0 || data.x >= shown.x || data.y >= shown.y) {
                    continue;
                }
                view->mouseMove(x, y);
                const int ix = static_cast<int>(reported.x);
                const int iy = static_cast<int>(reported.y);
                if (ix % 8 == 0 || ix % 8 == 7 || iy % 8 == 0 || iy % 8 == 7) {
                    continue; // block edges: leave sampling at the border aside
                }
                const auto expected = Pattern::colour(ix, iy, shift);
                const auto got = rgba(picture, x, y, width);
                EXPECT_EQ(got[0], expected[2]) << "red at " << x << "," << y;
                EXPECT_EQ(got[1], expected[1]) << "green at " << x << "," << y;
                EXPECT_EQ(got[2], expected[0]) << "blue at " << x << "," << y;
                ++checked;
            }
        }
        return checked;
    }

    // Red, green, blue drawn where the image pixel (x, y) is shown.
    static std::array<int, 3> shown_at(const app::LiveViewController& c,
                                       const std::vector<std::uint8_t>& picture, int x, int y,
                                       int picture_width) {
        const zorgx::Vec2<float> at = c.WindowPointFromDataPoint(
            {static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
        const auto got =
            rgba(picture, static_cast<int>(at.x), static_cast<int>(at.y), picture_width);
        return {got[0], got[1], got[2]};
    }

    // Shows a frame of packed lines as the live view's first frames of a new format come: the
    // first goes through the fallback buffer and builds the pool, and a paint draws the texture
    // uploaded one paint before. The picture of the last paint.
    std::vector<std::uint8_t> show(image_type type, std::uint32_t bytes_per_pixel,
                                   std::uint8_t* bytes) {
        format.type = type;
        format.bytes_per_pixel = bytes_per_pixel;
        const image_descriptor frame_bytes{
            type, frame_width, frame_height, frame_width * bytes_per_pixel, false, bytes};
        for (int i = 0; i < 3; ++i) {
            now += 20'000;
            controller->updateImage(frame_bytes, format, false);
            paint();
        }
        return paint();
    }
    // Compares the picture's image pixels, `border` pixels in from the image's edges, with the
    // expected colours (red, green, blue a pixel, lines packed).
    void expect_shown(const std::vector<std::uint8_t>& picture,
                      const std::vector<std::array<int, 3>>& expected, int tolerance, int border,
                      const std::string& what) {
        int bad = 0;
        for (int y = border; y < frame_height - border; ++y) {
            for (int x = border; x < frame_width - border; ++x) {
                const auto got = shown_at(*controller, picture, x, y, width);
                const auto& e = expected[static_cast<std::size_t>(y) * frame_width + x];
                for (int k = 0; k < 3; ++k) {
                    if (std::abs(got[k] - e[k]) > tolerance && bad++ < 5) {
                        ADD_FAILURE() << what << " at " << x << "," << y << " channel " << k << ": "
                                      << got[k] << " expected " << e[k];
                    }
                }
            }
        }
        EXPECT_EQ(bad, 0) << what;
    }

    std::int64_t now = 1'000'000'000;
    std::shared_ptr<GlBufferContext> buffers = std::make_shared<GlBufferContext>();
    std::shared_ptr<app_test::FakeLiveView> view =
        std::make_shared<app_test::FakeLiveView>(320, 240);
    zorgx::gui toolkit;
    std::shared_ptr<app::LiveViewController> controller;
    video_format format;
    zorgx::Vec2<float> reported;
};

} // namespace

TEST_F(LiveViewGlTest, FramesGoThroughPixelBuffersAndAreDrawnWhereTheCursorFindsThem) {
    controller->setZoom(3);
    controller->setRotation(90);
    controller->horizontalFlip();

    const Pattern first(0);
    frame(first);
    paint();
    EXPECT_EQ(buffers->made, 3) << "the first paint builds the pool in graphics memory";
    std::vector<std::uint8_t> picture = paint();
    EXPECT_GT(check_against_pixel_report(picture, 0), 100);

    // Through the pool: a frame becomes displayable when the next one takes a buffer, and is
    // drawn one paint after its upload.
    const Pattern second(5);
    const Pattern third(9);
    frame(second);
    frame(third);
    paint();
    frame(third);
    picture = paint();
    EXPECT_GT(check_against_pixel_report(picture, 5), 100);

    // For review: the same with the zoom label and two messages.
    controller->addMessage(L"Saved to sequence:\nImage_0001.png");
    controller->addMessage(L"Second message");
    controller->setZoom(3.5f);
    picture = paint();
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0, j = 0; i < picture.size(); i += 4, j += 3) {
        std::copy_n(&picture[i], 3, &rgb[j]);
    }
    const auto folder = std::filesystem::path(CALIQO_BUILD_DIR) / "test-output";
    std::filesystem::create_directories(folder);
    EXPECT_NE(stbi_write_png((folder / "live_view.png").string().c_str(), width, height, 3,
                             rgb.data(), width * 3),
              0);
}

#if defined(CALIQO_HAVE_IMG_FILTER)
TEST_F(LiveViewGlTest, BayerFramesAreShownInTheColoursOfTheElementsDemosaic) {
    // A smooth colour field, on which every demosaic agrees away from the border.
    const auto field = [](int x, int y) -> bayer_fixture::Rgb {
        return {30 + 3 * x, 40 + 2 * y + x, 240 - 2 * x - y};
    };
    for (const bayer_fixture::Order& order : bayer_fixture::orders) {
        for (const bool wide : {false, true}) {
            const std::string what = std::string(order.name) + (wide ? "16" : "8");
            const std::vector<int> samples =
                bayer_fixture::samples(field, order, frame_width, frame_height);
            std::vector<std::uint8_t> raw =
                wide ? bayer_fixture::bytes16(samples) : bayer_fixture::bytes8(samples);
            const auto reference =
                wide ? bayer_fixture::element_demosaic16(raw, order, frame_width, frame_height)
                     : bayer_fixture::element_demosaic8(raw, order, frame_width, frame_height);
            const auto type =
                static_cast<image_type>(static_cast<int>(wide ? order.format16 : order.format8));
            // Away from the border, where the demosaics differ.
            expect_shown(show(type, wide ? 2 : 1, raw.data()), reference, 2, 2, what);
        }
    }
}
#endif

TEST_F(LiveViewGlTest, Mono16AndYuv422AreShownAsTheirColours) {
    struct Case {
        image_type type;
        std::vector<std::uint8_t> bytes;
        std::vector<std::array<int, 3>> expected;
    };
    Case mono16{image_type::MONO16, {}, {}};
    Case yuv{image_type::YUV422, {}, {}};
    for (int y = 0; y < frame_height; ++y) {
        for (int x = 0; x < frame_width; ++x) {
            const int grey = 3 * x + y;
            const auto v = static_cast<std::uint16_t>(grey * 257);
            mono16.bytes.push_back(static_cast<std::uint8_t>(v & 0xff));
            mono16.bytes.push_back(static_cast<std::uint8_t>(v >> 8));
            mono16.expected.push_back({grey, grey, grey});
        }
        for (int x = 0; x < frame_width; x += 2) {
            const std::uint8_t u = static_cast<std::uint8_t>(60 + 2 * y);
            const std::uint8_t v = static_cast<std::uint8_t>(200 - 2 * x);
            const std::uint8_t y0 = static_cast<std::uint8_t>(40 + 2 * x);
            const std::uint8_t y1 = static_cast<std::uint8_t>(41 + 2 * x);
            yuv.bytes.insert(yuv.bytes.end(), {y0, u, y1, v});
            for (const std::uint8_t luma : {y0, y1}) {
                unsigned char out[4];
                ImageUtil::yuv_to_rgba(luma, u, v, out);
                yuv.expected.push_back({out[0], out[1], out[2]});
            }
        }
    }
    for (Case* c : {&mono16, &yuv}) {
        expect_shown(show(c->type, 2, c->bytes.data()), c->expected, 1, 0,
                     zor_imagesource::image_type_name(c->type));
    }
}
