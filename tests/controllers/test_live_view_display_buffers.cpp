// The live view's display buffers: frame intake on the streaming side, the display rate, the
// hand-over to the paint through the pool or the fallback buffer, and the two display images.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app_core/application_context.h"
#include "base/pixmap.h"
#include "blocked_thread.h"
#include "controllers/live_view_controller.h"
#include "controllers/live_view_display_buffers.h"
#include "fake_application_context.h"
#include "fake_live_view.h"
#include "log_capture.h"
#include "recording_driver.h"
#include "zorgx/graphics.h"

namespace {

using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;
using zor_imagesource::video_format;

// A display buffer in memory that counts how often it was locked and unlocked, and whose
// contents can be made unreadable (an upload from it then fails).
class CountingBuffer : public zorgx::Pixmap {
public:
    using Pixmap::Pixmap;
    std::uint8_t* data() const override {
        if (unreadable) {
            throw std::runtime_error("unreadable buffer");
        }
        return Pixmap::data();
    }
    std::uint8_t* lock() override {
        ++locks;
        return Pixmap::lock();
    }
    void unlock() override {
        ++unlocks;
        Pixmap::unlock();
    }
    int locks = 0;
    int unlocks = 0;
    bool unreadable = false;
};

// The program's context makes OpenGL pixel buffers; this one makes counting buffers.
class BufferContext : public app_test::FakeApplicationContext {
public:
    std::shared_ptr<zorgx::IImageBuffer> create_pixel_buffer(int width, int height, int stride,
                                                             zorgx::PixelFormat format) override {
        auto buffer = std::make_shared<CountingBuffer>(width, height, stride, format);
        made.push_back(buffer);
        return buffer;
    }
    std::vector<std::shared_ptr<CountingBuffer>> made;
};

// Pixels of one frame, each byte the frame's number, kept alive with its descriptor.
struct NumberedFrame {
    NumberedFrame(image_type type, std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                  std::uint8_t value)
        : bytes(static_cast<std::size_t>(pitch) * height, value) {
        descriptor.type = type;
        descriptor.width = width;
        descriptor.height = height;
        descriptor.pitch = pitch;
        descriptor.data = bytes.data();
    }
    std::vector<std::uint8_t> bytes;
    image_descriptor descriptor;
};

video_format format_of(image_type type, std::uint32_t width, std::uint32_t height,
                       std::uint32_t bytes_per_pixel) {
    video_format format;
    format.type = type;
    format.width = width;
    format.height = height;
    format.bytes_per_pixel = bytes_per_pixel;
    format.name = zor_imagesource::make_video_format_name(type, width, height);
    return format;
}

class DisplayBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        application::set_context(context);
        view->g = &graphics;
        controller->clock = [this] { return now; };
    }
    void TearDown() override {
        controller.reset();
        application::set_context(nullptr);
    }

    // One 4 x 2 RGB32 frame, every byte `value`, `after_ms` after the previous one.
    void frame(std::uint8_t value, int after_ms = 20, bool trigger = false) {
        now += after_ms * 1000;
        NumberedFrame f(image_type::RGB32, 4, 2, 16, value);
        controller->updateImage(f.descriptor, rgb32, trigger);
    }
    void paint() {
        driver->clearCalls();
        view->draw(graphics);
    }
    // The image the paint drew ("#1", ...), or "" when it drew none.
    std::string drawn() const {
        const auto calls = driver->callsNamed("drawImage");
        if (calls.empty()) {
            return "";
        }
        return calls.back().substr(10, calls.back().find(',') - 10);
    }
    // Paints and gives the first byte uploaded by that paint, -1 when it uploaded nothing.
    int paint_upload() {
        std::vector<int> before;
        for (const auto& image : driver->images) {
            before.push_back(image->uploads);
        }
        paint();
        for (std::size_t k = 0; k < driver->images.size(); ++k) {
            const int earlier = k < before.size() ? before[k] : 0;
            if (driver->images[k]->uploads > earlier) {
                return driver->images[k]->pixels.at(0);
            }
        }
        return -1;
    }
    // The first byte last uploaded into display image n (1-based), and its upload count.
    std::uint8_t content(int n) const { return driver->images.at(n - 1)->pixels.at(0); }
    int uploads(int n) const { return driver->images.at(n - 1)->uploads; }

    std::int64_t now = 1'000'000'000; // microseconds
    const video_format rgb32 = format_of(image_type::RGB32, 4, 2, 4);
    std::shared_ptr<BufferContext> context = std::make_shared<BufferContext>();
    std::shared_ptr<zorgx_test::RecordingDriver> driver =
        std::make_shared<zorgx_test::RecordingDriver>();
    zorgx::Graphics graphics{driver, std::make_shared<zorgx_test::FakeContext>(800, 600)};
    std::shared_ptr<app_test::FakeLiveView> view =
        std::make_shared<app_test::FakeLiveView>(800, 600);
    std::shared_ptr<app::LiveViewController> controller =
        std::make_shared<app::LiveViewController>(view);
};

} // namespace

TEST(DisplayBudget, SixtyFramesASecondAtMostAndLessForLargeFramesAndManyCameras) {
    struct Case {
        std::uint64_t bytes;
        int cameras;
        std::int64_t budget;
    };
    const std::uint64_t colour_5mp = 2592ull * 4 * 1944;  // RGB32
    const std::uint64_t mono16_20mp = 5472ull * 2 * 3648; // MONO16
    for (const Case c :
         {Case{colour_5mp, 1, 16666}, Case{colour_5mp, 2, 19683}, Case{colour_5mp, 4, 39366},
          Case{mono16_20mp, 1, 19494}, Case{colour_5mp, 0, 16666}, Case{colour_5mp, -3, 16666},
          Case{640ull * 480 * 4, 8, 16666}, Case{colour_5mp, 3000, 20155392}}) {
        EXPECT_EQ(app::LiveViewDisplayBuffers::displayBudget(c.bytes, c.cameras), c.budget)
            << c.bytes << " bytes, " << c.cameras << " cameras";
    }
}

TEST(DisplayFormat, BayerIsShownAsItsRawSamples) {
    struct Case {
        image_type frame;
        std::uint32_t bytes_per_pixel;
        image_type display;
    };
    for (const Case c : {Case{image_type::RGGB8, 1, image_type::RGGB8},
                         Case{image_type::BGGR8, 1, image_type::BGGR8},
                         Case{image_type::GRBG16, 2, image_type::GRBG16},
                         Case{image_type::GBRG16, 2, image_type::GBRG16},
                         Case{image_type::RGB24, 3, image_type::RGB24},
                         Case{image_type::MONO16, 2, image_type::MONO16},
                         Case{image_type::YUV422, 2, image_type::YUV422}}) {
        const image_descriptor d = app::LiveViewController::displayFormatFromVideoformat(
            format_of(c.frame, 6, 4, c.bytes_per_pixel));
        EXPECT_EQ(d.type, c.display);
        EXPECT_EQ(d.width, 6u);
        EXPECT_EQ(d.height, 4u);
        EXPECT_EQ(d.pitch, 6 * c.bytes_per_pixel);
        EXPECT_FALSE(d.bottom_up);
        EXPECT_EQ(d.data, nullptr);
    }
}

TEST_F(DisplayBufferTest, FirstFrameGoesThroughTheFallbackThenThePoolHandsFramesOver) {
    frame(1);
    EXPECT_TRUE(context->made.empty()) << "the pool is built by the paint, on the GUI thread";

    paint(); // builds the pool, uploads the fallback buffer into the first image
    ASSERT_EQ(context->made.size(), 3u);
    for (const auto& buffer : context->made) {
        EXPECT_EQ(buffer->width(), 4);
        EXPECT_EQ(buffer->stride(), 16);
        EXPECT_EQ(buffer->format(), zorgx::PixelFormat::RGB32);
        EXPECT_EQ(buffer->locks, 1) << "pool buffers wait locked for writing";
    }
    ASSERT_EQ(driver->images.size(), 1u);
    EXPECT_EQ(driver->images[0]->flags, zorgx::TX_DEFAULT);
    EXPECT_EQ(driver->images[0]->handlePoint, (zorgx::Vec2<float>{2, 1}));
    EXPECT_EQ(content(1), 1);
    EXPECT_EQ(drawn(), "") << "the other image, uploaded one paint earlier, does not exist yet";

    frame(2); // into a pool buffer; it becomes displayable when the next frame takes one
    paint();
    EXPECT_EQ(driver->images.size(), 1u);
    EXPECT_EQ(uploads(1), 1) << "the fallback buffer was dropped when the pool took a frame";

    frame(3);
    paint(); // frame 2 uploaded into the second image; the first (frame 1) is drawn
    ASSERT_EQ(driver->images.size(), 2u);
    EXPECT_EQ(content(2), 2);
    EXPECT_EQ(drawn(), "#1");
    const auto shown = std::find_if(context->made.begin(), context->made.end(),
                                    [](const auto& b) { return b->unlocks == 1; });
    ASSERT_NE(shown, context->made.end());
    EXPECT_EQ((*shown)->locks, 2) << "locked again after the upload";

    frame(4, 1); // within 16.666 ms of frame 3: not shown
    frame(5);
    paint();
    EXPECT_EQ(content(1), 3) << "frame 3 became displayable when frame 5 took a buffer";
    EXPECT_EQ(drawn(), "#2");
    paint();
    EXPECT_EQ(drawn(), "#2") << "without a new frame the same image is drawn again";

    // Frames keep flowing through the three buffers without loss of a buffer.
    for (std::uint8_t value = 6; value < 30; ++value) {
        frame(value);
        paint();
    }
    EXPECT_EQ(context->made.size(), 3u);
    EXPECT_EQ(content(1) + content(2), 27 + 28);
}

// A camera running for two seconds with a paint after every frame: how many of its frames
// the paints show. Frame times alternate `jitter_us` early and late around the camera's rate.
struct CameraRate {
    std::int64_t interval_us;
    std::int64_t jitter_us;
    int least_shown;
    int most_shown;
};

void PrintTo(const CameraRate& c, std::ostream* out) {
    *out << "a frame every " << c.interval_us << " us +- " << c.jitter_us << " us";
}

class DisplayRateTest : public DisplayBufferTest,
                        public ::testing::WithParamInterface<CameraRate> {};

TEST_P(DisplayRateTest, ACameraAtTheDisplayRateIsShownFrameByFrameAndFasterOnesAtSixty) {
    const CameraRate c = GetParam();
    const std::int64_t start = now;
    int shown = 0;
    for (int n = 1; (n - 1) * c.interval_us < 2'000'000; ++n) {
        const std::int64_t jitter = n % 2 == 0 ? c.jitter_us : -c.jitter_us;
        const std::int64_t at = start + n * c.interval_us + jitter;
        NumberedFrame f(image_type::RGB32, 4, 2, 16, static_cast<std::uint8_t>(n));
        now = at;
        controller->updateImage(f.descriptor, rgb32, false);
        if (paint_upload() != -1) {
            ++shown;
        }
    }
    EXPECT_GE(shown, c.least_shown);
    EXPECT_LE(shown, c.most_shown);
}

INSTANTIATE_TEST_SUITE_P(
    CameraRates, DisplayRateTest,
    ::testing::Values(CameraRate{16667, 0, 118, 120},     // 60 fps, on time
                      CameraRate{16667, 300, 118, 120},   // 60 fps, frames a little early or late
                      CameraRate{16667, 4000, 118, 120},  // 60 fps, a loaded machine
                      CameraRate{33333, 2000, 59, 60},    // 30 fps
                      CameraRate{16000, 0, 100, 121},     // 62.5 fps: at most 60 a second
                      CameraRate{8333, 0, 100, 121},      // 120 fps
                      CameraRate{8333, 3000, 100, 121})); // 120 fps, irregular

TEST_F(DisplayBufferTest, TriggerModeShowsEveryFrameThroughTheFallbackBuffer) {
    frame(1);
    EXPECT_EQ(paint_upload(), 1);
    frame(2);
    frame(3); // frame 2 waits in the pool
    for (std::uint8_t value = 10; value < 13; ++value) {
        frame(value, 1, true); // far faster than the display rate
        EXPECT_EQ(paint_upload(), value);
    }
    EXPECT_EQ(paint_upload(), 12) << "the fallback buffer stays until the pool takes a frame";

    // Back to normal frames: the frame waiting in the pool from before the triggered ones is
    // never shown after them.
    frame(20);
    EXPECT_EQ(paint_upload(), -1);
    EXPECT_EQ(content(drawn() == "#1" ? 1 : 2), 12);
    frame(21);
    EXPECT_EQ(paint_upload(), 20);
}

TEST_F(DisplayBufferTest, ANewFormatRebuildsThePoolAndTheImages) {
    frame(1);
    paint();
    paint();
    ASSERT_EQ(driver->images.size(), 2u);

    now += 20000;
    NumberedFrame large(image_type::RGB32, 8, 4, 32, 7);
    const video_format rgb32_large = format_of(image_type::RGB32, 8, 4, 4);
    controller->updateImage(large.descriptor, rgb32_large, false);
    paint();
    ASSERT_EQ(context->made.size(), 6u);
    EXPECT_EQ(context->made[5]->width(), 8);
    ASSERT_EQ(driver->images.size(), 3u);
    EXPECT_EQ(driver->images[2]->size(), (zorgx::Vec2<int>{8, 4}));
    EXPECT_EQ(drawn(), "") << "after a size change the first paint draws no image";
    paint();
    EXPECT_EQ(drawn(), "#3");

    // The same format again changes nothing.
    controller->createBufferCollection(rgb32_large);
    EXPECT_EQ(context->made.size(), 6u);
}

TEST_F(DisplayBufferTest, AFailedUploadGivesTheBufferBackLockedAgain) {
    frame(1);
    paint(); // builds the pool
    frame(2);
    frame(3); // frame 2 becomes displayable
    for (const auto& buffer : context->made) {
        buffer->unreadable = true;
    }
    paint(); // the upload throws; the paint's handler logs it
    for (const auto& buffer : context->made) {
        buffer->unreadable = false;
        EXPECT_EQ(buffer->locks, buffer->unlocks + 1) << "every pool buffer waits locked";
    }
    // The pool still has its three buffers: two more failed uploads would otherwise leave it
    // none to fill.
    for (std::uint8_t value = 4; value < 12; ++value) {
        frame(value);
        EXPECT_EQ(paint_upload(), value - 1);
    }
}

TEST_F(DisplayBufferTest, AfterClearTheFirstPaintDrawsNothing) {
    frame(1);
    paint();
    paint();
    EXPECT_EQ(drawn(), "#1");
    controller->clear();
    paint();
    EXPECT_EQ(drawn(), "");
    EXPECT_EQ(driver->images.size(), 3u) << "the paint that took a buffer made a new image";
    paint();
    EXPECT_EQ(drawn(), "#3");
}

TEST_F(DisplayBufferTest, WithoutAViewNothingIsPaintedAndWithoutAContextThePoolUsesMemory) {
    application::set_context(nullptr);
    LogCapture log;
    frame(1);
    paint();
    paint();
    EXPECT_EQ(drawn(), "#1");
    frame(2);
    frame(3);
    EXPECT_EQ(paint_upload(), 2) << "pool buffers in plain memory";
    EXPECT_TRUE(log.contains("error|BufferCollection::initialize"));
}

TEST(DisplayBufferFill, FramesAreCopiedUprightLineByLineOrConverted) {
    auto view = std::make_shared<app_test::FakeLiveView>();
    app::LiveViewController controller(view);
    auto bytes = [](const zorgx::Pixmap& p) {
        return std::vector<std::uint8_t>(p.data(), p.data() + p.stride() * p.height());
    };

    // Bottom-up: the buffer's first line is the frame's last line in memory.
    {
        std::vector<std::uint8_t> pixels = {1, 2, 3, 0, 4, 5, 6, 0}; // two 3-byte lines, pitch 4
        image_descriptor frame{image_type::MONO8, 3, 2, 4, true, pixels.data()};
        auto buffer = std::make_shared<zorgx::Pixmap>(3, 2, 3, zorgx::PixelFormat::MONO8);
        controller.updateBufferInternal(buffer, frame);
        EXPECT_EQ(bytes(*buffer), (std::vector<std::uint8_t>{4, 5, 6, 1, 2, 3}));
    }
    // 8-bit Bayer, pitch = width: byte for byte.
    {
        std::vector<std::uint8_t> pixels(24);
        std::iota(pixels.begin(), pixels.end(), 1);
        image_descriptor frame{image_type::RGGB8, 6, 4, 6, false, pixels.data()};
        auto buffer = std::make_shared<zorgx::Pixmap>(6, 4, 6, zorgx::PixelFormat::RGGB8);
        controller.updateBufferInternal(buffer, frame);
        EXPECT_EQ(bytes(*buffer), pixels);
    }
    // 8-bit Bayer with padded lines: still the raw samples, line by line.
    {
        std::vector<std::uint8_t> pixels = {1, 2, 3, 9, 4, 5, 6, 9};
        image_descriptor frame{image_type::GBRG8, 3, 2, 4, false, pixels.data()};
        auto buffer = std::make_shared<zorgx::Pixmap>(3, 2, 3, zorgx::PixelFormat::GBRG8);
        controller.updateBufferInternal(buffer, frame);
        EXPECT_EQ(bytes(*buffer), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
    }
    // RGB24 with a pitch beyond 3 x width: 3 x width bytes a line.
    {
        std::vector<std::uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 7, 8, 9, 10, 11, 12, 13, 7, 7};
        image_descriptor frame{image_type::RGB24, 2, 2, 8, false, pixels.data()};
        auto buffer = std::make_shared<zorgx::Pixmap>(2, 2, 6, zorgx::PixelFormat::RGB24);
        controller.updateBufferInternal(buffer, frame);
        EXPECT_EQ(bytes(*buffer),
                  (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13}));
    }
    // Another type (a filter changed it) is converted into the display type.
    {
        std::vector<std::uint8_t> pixels = {10, 20, 30, 40, 50, 60};
        image_descriptor frame{image_type::RGB24, 2, 1, 6, false, pixels.data()};
        auto buffer = std::make_shared<zorgx::Pixmap>(2, 1, 8, zorgx::PixelFormat::RGB32);
        controller.updateBufferInternal(buffer, frame);
        const auto out = bytes(*buffer);
        EXPECT_EQ(out[0], 10);
        EXPECT_EQ(out[2], 30);
        EXPECT_EQ(out[4], 40);
        EXPECT_EQ(out[6], 60);
    }
}

TEST(DisplayBufferFill, FailuresAreLoggedAndNeverThrown) {
    auto view = std::make_shared<app_test::FakeLiveView>();
    app::LiveViewController controller(view);
    std::vector<std::uint8_t> pixels(64, 1);
    LogCapture log;

    image_descriptor frame{image_type::RGB32, 2, 2, 8, false, pixels.data()};
    controller.updateBufferInternal(
        std::make_shared<zorgx::Pixmap>(0, 0, 0, zorgx::PixelFormat::RGB32), frame);
    EXPECT_TRUE(log.contains(
        "error|LiveViewController::updateBufferInternal -> IImageBuffer::data() is NULL."));

    // No kernel turns YUV into RGB24.
    image_descriptor yuv{image_type::YUV422, 2, 2, 4, false, pixels.data()};
    EXPECT_NO_THROW(controller.updateBufferInternal(
        std::make_shared<zorgx::Pixmap>(2, 2, 6, zorgx::PixelFormat::RGB24), yuv));
    EXPECT_TRUE(log.contains("error|LiveViewController::updateBufferInternal: No Kernel"));

    // A frame of no known type cannot be shown.
    image_descriptor none{image_type::none, 2, 2, 8, false, pixels.data()};
    EXPECT_NO_THROW(controller.updateImage(none, format_of(image_type::none, 2, 2, 4), false));
    EXPECT_TRUE(log.contains("error|LiveViewController::updateImage: Unknown image_type."));
}

// getDisplayBuffer decides under formatMutex: while a paint holds the fallback buffer (and with
// it formatMutex, so that the streaming thread does not write into it), a second caller waits
// for the paint to finish instead of taking the buffer away from under it.
TEST(DisplayBufferHandOver, GetDisplayBufferWaitsWhileAPaintHoldsTheFallbackBuffer) {
    const std::function<std::int64_t()> clock = [] { return std::int64_t{1'000'000}; };
    app::LiveViewDisplayBuffers buffers(clock);
    NumberedFrame f(image_type::RGB32, 4, 2, 16, 7);
    buffers.updateImage(f.descriptor, format_of(image_type::RGB32, 4, 2, 4), true);

    std::atomic<bool> returned{false};
    std::atomic<pid_t> caller{0};
    std::thread other;
    {
        auto hand = buffers.handOver();
        ASSERT_NE(hand.buffer(), nullptr) << "the fallback buffer is handed over";
        other = std::thread([&] {
            caller = test_support::current_thread_id();
            std::shared_ptr<zorgx::IImageBuffer> out;
            EXPECT_TRUE(buffers.getDisplayBuffer(out));
            returned = true;
        });
        // The other caller cannot get past formatMutex while the hand-over holds it: it goes to
        // sleep on the lock, however long it takes to get there; it must not come back.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool asleep = false;
        while (!returned && !asleep && std::chrono::steady_clock::now() < end) {
            asleep = caller != 0 && test_support::waits_on_lock(caller);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(returned) << "getDisplayBuffer ran while the paint held the buffer";
        EXPECT_TRUE(asleep || returned) << "the caller neither waited on the lock nor returned";
    }
    other.join();
    EXPECT_TRUE(returned);
}
