// Painting a live view: the image with zoom, rotation and flips (checked against the pixel the
// cursor reports), the overlay callback, the zoom animation and label, and the timed messages.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "controllers/live_view_controller.h"
#include "fake_live_view.h"

namespace {

using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;
using zor_imagesource::video_format;
using zorgx::Vec2;

// Runs the controller against a DrawingLiveView whose driver records each drawing call as a
// string. The helpers below parse those strings back into texts, positions, alphas and matrices.
// Time is set only through `now`, in microseconds, so every fade and animation check rests on
// exact numbers.
class PaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each controller timestamp comes from `now`, so advance() and paint() alone move time;
        // the atomic load lets the posting thread's addMessage read it.
        controller->clock = [this] { return now.load(); };
    }
    void TearDown() override { controller.reset(); }

    // Milliseconds to the clock's microseconds: advance(16) adds 16000.
    void advance(int ms) { now += static_cast<std::int64_t>(ms) * 1000; }
    void paint(int after_ms = 16) {
        advance(after_ms);
        // Clearing first leaves only this paint's calls, so the searches below never match an
        // earlier paint.
        view->driver->clearCalls();
        view->paint();
    }
    // A frame of the type and size, shown from the second paint on.
    void show(image_type type, int width, int height, int bytes_per_pixel) {
        // Every byte is 0x80; an 8 x 4 RGB32 frame takes 128 bytes.
        pixels.assign(static_cast<std::size_t>(width * height * bytes_per_pixel), 0x80);
        image_descriptor frame{type,
                               static_cast<std::uint32_t>(width),
                               static_cast<std::uint32_t>(height),
                               static_cast<std::uint32_t>(width * bytes_per_pixel),
                               false,
                               pixels.data()};
        video_format format;
        format.type = type;
        format.width = static_cast<std::uint32_t>(width);
        format.height = static_cast<std::uint32_t>(height);
        format.bytes_per_pixel = static_cast<std::uint32_t>(bytes_per_pixel);
        advance(20);
        controller->updateImage(frame, format, false);
        // Two paints because the frame is shown only from the second, so the caller's next paint
        // draws it.
        paint();
        paint();
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& call : view->driver->callsNamed("drawString")) {
            // A recorded call reads "drawString(text,x,y..."; 11 skips "drawString(" and the text
            // ends at the first comma, so a text containing a comma cannot be matched.
            out.push_back(call.substr(11, call.find(',') - 11));
        }
        return out;
    }
    bool drew_text(const std::string& text) const {
        for (const auto& t : texts()) {
            if (t == text) {
                return true;
            }
        }
        return false;
    }
    // The y of the text's drawString call, or -1.
    float text_y(const std::string& text) const {
        // Only the first drawString of the text counts; a text drawn twice reports its first y.
        for (const auto& call : view->driver->callsNamed("drawString")) {
            if (call.substr(11, call.find(',') - 11) != text) {
                continue;
            }
            float x = 0;
            float y = 0;
            // Parses x and y from just after the comma that ends the text.
            std::sscanf(call.c_str() + call.find(',') + 1, "%f,%f", &x, &y);
            return y;
        }
        return -1;
    }
    // The last alpha given to the driver before the text was drawn.
    float alpha_of(const std::string& text) const {
        float alpha = -1;
        // Walks the calls in order, keeping the latest setAlpha, so the alpha returned is the one
        // in force when the text was drawn; -1 if none came before it.
        for (const auto& call : view->driver->calls) {
            // rfind with position 0 is a prefix test.
            if (call.rfind("setAlpha(", 0) == 0) {
                alpha = std::stof(call.substr(9));
            }
            if (call.rfind("drawString(" + text + ",", 0) == 0) {
                return alpha;
            }
        }
        return -1;
    }

    // Starts at 5000 s, so times computed from it stay positive.
    std::atomic<std::int64_t> now{5'000'000'000}; // microseconds; read by a posting thread too
    std::vector<std::uint8_t> pixels;
    std::shared_ptr<app_test::DrawingLiveView> view =
        std::make_shared<app_test::DrawingLiveView>(800, 600);
    std::shared_ptr<app::LiveViewController> controller =
        std::make_shared<app::LiveViewController>(view);
};

// The matrix of the drawImage call: image coordinates to window points.
zorgx::Transform2d image_matrix(const std::vector<std::string>& calls) {
    zorgx::Transform2d m;
    // Keeps the last setMatrix before the first drawImage: a to d are the linear part, tx and ty
    // the translation.
    for (const auto& call : calls) {
        if (call.rfind("setMatrix(", 0) == 0) {
            std::sscanf(call.c_str(), "setMatrix(%f,%f,%f,%f,%f,%f)", &m.a, &m.b, &m.c, &m.d, &m.tx,
                        &m.ty);
        }
        if (call.rfind("drawImage(", 0) == 0) {
            return m;
        }
    }
    // With no image drawn, the last matrix read, or the default, is still returned so the caller
    // can go on.
    ADD_FAILURE() << "no image drawn";
    return m;
}

} // namespace

TEST_F(PaintTest, TheImageIsDrawnWhereTheCursorFindsItsPixelsForEveryRotationAndFlip) {
    // A non-square frame, so a swapped width and height cannot pass.
    const int W = 6;
    const int H = 4;
    show(image_type::RGB32, W, H, 4);
    Vec2<float> reported;
    controller->mousePixelCallback = [&](app::LiveViewController*, Vec2<float> p) { reported = p; };
    // At zoom 3 each image pixel covers about 3 x 3 window pixels, so truncating a pixel centre to
    // whole window pixels stays inside that pixel.
    controller->setZoom(3);
    for (float rotation : {0.0f, 90.0f, 180.0f, 270.0f}) {
        // Bit 0 of `flips` is the horizontal flip and bit 1 the vertical; the flip calls toggle,
        // so they run only when the state differs from the wanted one.
        for (int flips = 0; flips < 4; ++flips) {
            controller->setRotation(rotation);
            if (controller->horizontalFlipValue() != ((flips & 1) != 0)) {
                controller->horizontalFlip();
            }
            if (controller->verticalFlipValue() != ((flips & 2) != 0)) {
                controller->verticalFlip();
            }
            paint();
            const zorgx::Transform2d m = image_matrix(view->driver->calls);
            // Every image pixel's centre, drawn at a window point, is reported back there.
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    const float wx = m.mapX(x + 0.5f, y + 0.5f);
                    const float wy = m.mapY(x + 0.5f, y + 0.5f);
                    view->mouseMove(static_cast<int>(wx), static_cast<int>(wy));
                    // ASSERT stops at the first mismatch, so one wrong case does not flood the
                    // output.
                    ASSERT_EQ(reported, (Vec2<float>(static_cast<float>(x), static_cast<float>(y))))
                        << "rotation " << rotation << " flips " << flips << " pixel " << x << ","
                        << y;
                }
            }
        }
    }
}

// The filter value given to the driver: RGB32 and MONO16 take 3 below zoom 2 and 1 from zoom 2
// (1.99 against 2.0 pins the step), while YUV422 and the Bayer types take 1 at any zoom.
TEST_F(PaintTest, FilteringFollowsZoomAndFormat) {
    struct Case {
        image_type type;
        int bytes_per_pixel;
        float zoom;
        int filter;
    };
    for (const Case c :
         {Case{image_type::RGB32, 4, 1.0f, 3}, Case{image_type::RGB32, 4, 1.99f, 3},
          Case{image_type::RGB32, 4, 2.0f, 1}, Case{image_type::YUV422, 2, 1.0f, 1},
          Case{image_type::RGGB8, 1, 1.0f, 1}, Case{image_type::BGGR16, 2, 0.5f, 1},
          Case{image_type::MONO16, 2, 1.0f, 3}, Case{image_type::MONO16, 2, 3.0f, 1}}) {
        show(c.type, 8, 4, c.bytes_per_pixel);
        controller->setZoom(c.zoom);
        paint();
        const auto filters = view->driver->callsNamed("setFilter");
        ASSERT_FALSE(filters.empty());
        EXPECT_EQ(filters.front(), "setFilter(" + std::to_string(c.filter) + ")")
            << static_cast<int>(c.type) << " at " << c.zoom;
        // The image itself is drawn with blending value 0.
        EXPECT_EQ(view->driver->callsNamed("setBlend").front(), "setBlend(0)");
    }
}

TEST_F(PaintTest, OverlaysAreDrawnAfterTheImageWithTheTransformRestored) {
    show(image_type::RGB32, 8, 4, 4);
    std::vector<std::string> order;
    controller->overlayPaintCallback = [&](app::LiveViewController* c, zorgx::Graphics& g) {
        EXPECT_EQ(c, controller.get());
        // Whether drawImage is already recorded when the callback runs tells its place in the
        // paint.
        order.push_back(view->driver->callsNamed("drawImage").empty() ? "before" : "after");
        g.translate(100, 100); // must not leak into the labels
    };
    paint();
    EXPECT_EQ(order, (std::vector<std::string>{"after"}));
    // A depth of 0 and tx of 0 show that the callback's translate was undone before the labels.
    EXPECT_EQ(view->graphics_.transformDepth(), 0u);
    EXPECT_EQ(view->graphics_.transform().tx, 0.0f);
}

TEST_F(PaintTest, AFailingOverlayLeavesTheLabelsAndMessages) {
    // A first paint before the throwing callback is set.
    paint();
    controller->overlayPaintCallback = [](app::LiveViewController*, zorgx::Graphics& g) {
        g.translate(5, 5);
        throw std::runtime_error("broken overlay");
    };
    controller->addMessage(L"still here");
    // The exception does not leave paint(): the test goes on, and the message and restored
    // transform are checked after it.
    paint();
    EXPECT_TRUE(drew_text("still here"));
    EXPECT_EQ(view->graphics_.transformDepth(), 0u);
    EXPECT_EQ(view->graphics_.transform().tx, 0.0f);
}

TEST_F(PaintTest, ZoomAnimatesTowardsTheTargetAndTheLabelShowsItThenFades) {
    paint(); // the first paint makes the labels; the clock value ends any fade
    EXPECT_TRUE(texts().empty());

    controller->zoomIn();
    // zoomIn takes the target from 1.0 to 1.2 over 112 ms, linearly, so 56 ms shows 1.1.
    paint(56); // half of the way in 56 of 112 ms
    EXPECT_NEAR(controller->shownZoomValue(), 1.1f, 1e-4f);
    EXPECT_TRUE(drew_text("120%"));
    // The label's alpha is 1.5 minus the seconds since the change: 1.444 at 56 ms, above 1 until
    // 0.5 s, zero at 1.5 s.
    EXPECT_FLOAT_EQ(alpha_of("120%"), 1.5f - 0.056f);
    paint(200);
    EXPECT_FLOAT_EQ(controller->shownZoomValue(), 1.2f);
    paint(1000);
    EXPECT_TRUE(drew_text("120%")) << "still shown 1.256 s after the change";
    // 1.5 - 1.256 = 0.244.
    EXPECT_NEAR(alpha_of("120%"), 0.244f, 1e-4f);
    paint(300);
    // 1.556 s after the change, past the 1.5 s fade.
    EXPECT_FALSE(drew_text("120%")) << "gone 1.5 s after the change";

    for (const auto& [zoom, text] :
         {std::pair{0.125f, "12%"}, std::pair{0.8333333f, "83%"}, std::pair{24.0f, "2400%"}}) {
        controller->setZoom(zoom);
        paint();
        EXPECT_TRUE(drew_text(text)) << zoom;
    }
    // The label sits at the centre of the view.
    const float y = text_y("2400%");
    // The view is 800 x 600, so its centre is at y 300.
    EXPECT_GT(y, 300 - 25);
    EXPECT_LT(y, 300 + 25);
}

TEST_F(PaintTest, AMessageShowsHalfASecondThenFadesOutOverTwoAndAHalf) {
    paint();
    controller->addMessage(L"Saved");
    paint(100);
    EXPECT_FLOAT_EQ(alpha_of("Saved"), 1.0f);
    paint(400);
    EXPECT_FLOAT_EQ(alpha_of("Saved"), 1.0f);
    paint(1250);
    // Alpha 1 for 0.5 s, then falling linearly over 2.5 s: at 1750 ms it is 1 - 1250 / 2500 = 0.5.
    EXPECT_NEAR(alpha_of("Saved"), 0.5f, 1e-4f);
    paint(1249);
    // At 2999 ms, 1 - 2499 / 2500 = 0.0004; the message is still queued.
    EXPECT_NEAR(alpha_of("Saved"), 0.0004f, 1e-4f);
    EXPECT_EQ(controller->pendingMessages().size(), 1u);
    // 3001 ms: the paint removes the message from the queue as well as the screen.
    paint(2);
    EXPECT_FALSE(drew_text("Saved"));
    EXPECT_TRUE(controller->pendingMessages().empty()) << "gone at the first paint after 3 s";
}

TEST_F(PaintTest, MessagesAreStaggeredStackedAndSlideUpWhenOneExpires) {
    paint();
    const std::int64_t start = now.load() / 1000;
    controller->addMessage(L"one");
    controller->addMessage(L"two");
    controller->addMessage(L"three");
    const auto queued = controller->pendingMessages();
    ASSERT_EQ(queued.size(), 3u);
    // "one" and "two" share a time of start + 500 ms and "three" gets start + 1000.
    EXPECT_EQ(queued[0].time, start + 500);
    EXPECT_EQ(queued[1].time, start + 500);
    EXPECT_EQ(queued[2].time, start + 1000);

    paint(100);
    const float y1 = text_y("one");
    const float y2 = text_y("two");
    const float y3 = text_y("three");
    EXPECT_GT(y1, 0);
    // Each newer message is drawn lower than the one before.
    EXPECT_LT(y1, y2);
    EXPECT_LT(y2, y3);

    // "one" and "two" expire together; "three" starts where it was and slides up.
    paint(2901);
    EXPECT_FALSE(drew_text("one"));
    const float expired_at = text_y("three");
    // At expiry "three" is still drawn at the place it had as second, not yet moved.
    EXPECT_NEAR(expired_at, y2, 1.0f) << "the offset of one expired message";
    paint();
    const float next = text_y("three");
    EXPECT_LT(next, expired_at);
    // About half a second of 16 ms paints lets the slide finish at the top slot.
    for (int i = 0; i < 30; ++i) {
        paint();
    }
    EXPECT_NEAR(text_y("three"), y1, 1.0f);
}

TEST_F(PaintTest, AMessageOfSeveralLinesPushesTheNextOneDown) {
    paint();
    controller->addMessage(L"one");
    controller->addMessage(L"two");
    paint(100);
    // The step between two one-line messages, for comparison below.
    const float single_step = text_y("two") - text_y("one");

    // 3100 ms after adding, past the 3000 ms both messages last.
    paint(3000); // both gone
    controller->addMessage(L"Saved to sequence:\nImage_0001.png");
    controller->addMessage(L"next");
    paint(100);
    const float first_line = text_y("Saved to sequence:");
    // Each line of the message is its own drawString call.
    const float line_height = text_y("Image_0001.png") - first_line;
    ASSERT_GT(line_height, 0.0f);
    EXPECT_NEAR(text_y("next") - first_line, single_step + line_height, 1.0f)
        << "one line lower than after a one-line message, never over its second line";
}

TEST_F(PaintTest, ASeventhMessagePushesTheOldestOut) {
    // Seven messages with no paint between them.
    for (int i = 1; i <= 7; ++i) {
        controller->addMessage(std::to_wstring(i));
    }
    const auto queued = controller->pendingMessages();
    // The queue holds six; the oldest, "1", is dropped.
    ASSERT_EQ(queued.size(), 6u);
    EXPECT_EQ(queued.front().text, L"2");
    EXPECT_EQ(queued.back().text, L"7");
    EXPECT_EQ(queued.back().time - queued.front().time, 2500)
        << "the seventh was timed from the six before it";
}

TEST_F(PaintTest, MessagesFromAnotherThreadWhilePainting) {
    std::atomic<bool> done{false};
    // Posts while the main thread paints every 50 ms, both using the controller and the atomic
    // clock.
    std::thread poster([&] {
        for (int i = 0; i < 200; ++i) {
            controller->addMessage(L"m" + std::to_wstring(i));
        }
        done = true;
    });
    while (!done) {
        paint(50);
    }
    poster.join();
    paint();
    const auto queued = controller->pendingMessages();
    ASSERT_FALSE(queued.empty());
    // However the posts and paints interleave, at most six stay queued, and the last one posted is
    // among them and drawn.
    EXPECT_LE(queued.size(), 6u);
    EXPECT_EQ(queued.back().text, L"m199") << "a message posted during a paint is kept";
    EXPECT_TRUE(drew_text("m199"));
}
