// Trigger mode, exposure, the no-image watch, property reset and colour picking.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "controller_fixture.h"
#include "imageutil/image.h"
#include "log_capture.h"

using namespace app_test;
using test_fakes::FakeThreadedSource;
using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;

namespace {

// This is a fake time shared by the watch tests. Each test sets it before reading the watch, so
// values left by another test do not matter.
std::int64_t watch_now = 0;
// Installed as meter.clock, this lets a test move time in exact steps instead of waiting.
std::int64_t watch_clock() {
    return watch_now;
}

// This filter keeps only stream starts, stream stops and trigger writes. Calling rfind at position
// 0 checks whether the line begins with "TriggerMode".
std::vector<std::string> starts_stops_and_triggers(const test_fakes::Log& log) {
    std::vector<std::string> out;
    for (const auto& line : log) {
        if (line == "start" || line == "stop" || line.rfind("TriggerMode", 0) == 0) {
            out.push_back(line);
        }
    }
    return out;
}

} // namespace

// The trigger works whether the source exposes it as a switch or as a list. For the list form,
// only the entry "On" counts as enabled. Without a trigger property, triggerEnabled is false,
// set_trigger makes no source call, and exposureTime reads 0.
TEST_F(ControllerTest, TriggerAsASwitchOrAList) {
    for (auto kind : {FakeThreadedSource::Trigger::on_off, FakeThreadedSource::Trigger::list}) {
        auto src = std::make_shared<FakeThreadedSource>();
        src->trigger = kind;
        app::VideoDeviceController ctl(src, 1);
        ASSERT_TRUE(ctl.open_device(L"x"));
        EXPECT_FALSE(ctl.triggerEnabled());
        ctl.set_trigger(true);
        EXPECT_TRUE(ctl.triggerEnabled());
        if (kind == FakeThreadedSource::Trigger::list) {
            EXPECT_EQ(src->trigger_list->value, "On");
            src->trigger_list->value = "Sometimes"; // any other entry reads as off
            EXPECT_FALSE(ctl.triggerEnabled());
        }
        ctl.close();
    }
    // Without the property: off, and setting it does nothing.
    ASSERT_TRUE(controller->open_device(L"x"));
    EXPECT_FALSE(controller->triggerEnabled());
    controller->set_trigger(true);
    EXPECT_TRUE(source->log.empty());
    EXPECT_FLOAT_EQ(controller->exposureTime(), 0.0f);
}

// In trigger mode, start switches the trigger off, starts the stream, and then switches the
// trigger back on.
TEST_F(ControllerTest, StartInTriggerModeStartsFreeRunningAndSwitchesBack) {
    source->trigger = FakeThreadedSource::Trigger::list;
    ASSERT_TRUE(controller->open_device(L"x"));
    controller->set_trigger(true);
    source->log.clear();
    controller->start();
    EXPECT_EQ(starts_stops_and_triggers(source->log),
              (std::vector<std::string>{"TriggerMode=Off", "start", "TriggerMode=On"}));
    EXPECT_TRUE(controller->isRunning());
    EXPECT_TRUE(controller->triggerEnabled());
}

// Leaving trigger mode while streaming writes the switch (0), then stops and restarts the stream
// and arms the no-image watch. Two more frames must then arrive. Going back writes 1 only, with no
// restart, and disarms the watch.
TEST_F(ControllerTest, LeavingTriggerModeRestartsTheStreamAndArmsTheWatch) {
    source->trigger = FakeThreadedSource::Trigger::on_off;
    ASSERT_TRUE(controller->open_device(L"x"));
    controller->set_trigger(true);
    controller->start();
    source->log.clear();

    controller->set_trigger(false); // as the property dialog would
    EXPECT_EQ(starts_stops_and_triggers(source->log),
              (std::vector<std::string>{"TriggerMode=0", "stop", "start"}));
    EXPECT_TRUE(controller->isRunning());
    EXPECT_TRUE(controller->meter.watch_armed());
    ASSERT_TRUE(received.wait_for(received.count() + 2));

    // Back to trigger mode: no restart, the watch is disarmed.
    source->log.clear();
    controller->set_trigger(true);
    EXPECT_EQ(starts_stops_and_triggers(source->log), (std::vector<std::string>{"TriggerMode=1"}));
    EXPECT_FALSE(controller->meter.watch_armed());
}

TEST_F(ControllerTest, NoImageWatchReportsOncePerStart) {
    source->exposure_seconds = 0.5f;
    source->sending = false;
    watch_now = 100'000;
    controller->meter.clock = &watch_clock;
    open_and_start();
    EXPECT_FLOAT_EQ(controller->exposureTime(), 0.5f);

    // With 0.5 s exposure, the watch reports only when more than 5,500 clock units have passed
    // since the start at 100,000. Exactly 5,500 is still quiet.
    watch_now = 105'500; // exactly the interval: not yet
    EXPECT_FALSE(controller->noImagesInLiveMode());
    watch_now = 105'501;
    EXPECT_TRUE(controller->noImagesInLiveMode());
    // Once the watch has reported, later checks stay quiet, however long the silence lasts.
    watch_now = 120'000;
    EXPECT_FALSE(controller->noImagesInLiveMode());
    watch_now = 140'000;
    EXPECT_FALSE(controller->noImagesInLiveMode());

    // A new start arms it again.
    controller->stop();
    controller->start();
    // The restart happened at 140,000, so 146,000 is 6,000 later, past 5,500, and the re-armed
    // watch reports again.
    watch_now = 146'000;
    EXPECT_TRUE(controller->noImagesInLiveMode());
}

// Frames arriving keep the watch quiet even past 5,000 clock units. A disabled watch, or a stopped
// stream, never reports.
TEST_F(ControllerTest, NoImageWatchIsQuietWhileFramesArriveOrWhenDisabled) {
    watch_now = 0;
    controller->meter.clock = &watch_clock;
    open_and_start();
    ASSERT_TRUE(received.wait_for(2));
    watch_now = 5'001;
    EXPECT_FALSE(controller->noImagesInLiveMode());
    ASSERT_TRUE(received.wait_for(received.count() + 2));
    watch_now = 10'002;
    EXPECT_FALSE(controller->noImagesInLiveMode());

    source->sending = false;
    controller->meter.set_watch_enabled(false);
    watch_now = 100'000;
    EXPECT_FALSE(controller->noImagesInLiveMode());
    controller->stop();
    controller->meter.set_watch_enabled(true);
    EXPECT_FALSE(controller->noImagesInLiveMode()); // stopped
}

// Once triggering is on, the watch stays silent through every check from 6,000 to 54,000.
TEST_F(ControllerTest, NoImageWatchNeverReportsInTriggerMode) {
    source->trigger = FakeThreadedSource::Trigger::on_off;
    watch_now = 0;
    controller->meter.clock = &watch_clock;
    ASSERT_TRUE(controller->open_device(L"x"));
    controller->set_trigger(true);
    controller->start();
    for (std::int64_t t = 6'000; t < 60'000; t += 6'000) {
        watch_now = t;
        EXPECT_FALSE(controller->noImagesInLiveMode());
    }
}

namespace {

// A property whose write always fails.
class BrokenRange : public zor_imagesource::property_range {
public:
    using property_range::property_range;
    bool available() override { return true; }
    int get_default() override { return 1; }
    int get_value() override { return 0; }
    // This write always throws "locked", so the reset below must log the failure and carry on with
    // the remaining properties.
    void set_value(int) override { throw std::runtime_error("locked"); }
    int get_minimum() override { return 0; }
    int get_maximum() override { return 2; }
};

} // namespace

TEST_F(ControllerTest, ResetSetsEveryDefaultAndGoesOnAfterAFailure) {
    source->exposure_seconds = 0.01f;
    source->trigger = FakeThreadedSource::Trigger::list;
    ASSERT_TRUE(controller->open_device(L"x"));
    // Building the properties first makes property_items hold the source's items, so the broken
    // item can be put at the front of that list.
    source->properties(); // builds the tree
    // A broken property ahead of the others.
    auto gain = std::make_shared<zor_imagesource::property_item>(
        "Gain", "Exposure", zor_imagesource::property_item_type::Gain);
    auto value = std::make_shared<zor_imagesource::property_element>(
        gain.get(), "Gain", zor_imagesource::property_element_type::Value);
    value->interfaces.push_back(std::make_shared<BrokenRange>(value.get()));
    gain->elements.push_back(value);
    source->property_items.insert(source->property_items.begin(), gain);

    source->trigger_list->value = "On";
    source->exposure->value = 0.2f;
    LogCapture log;
    controller->resetProperties();
    EXPECT_TRUE(log.contains("error|Failed to reset 'Gain::Gain': locked"));
    EXPECT_EQ(source->trigger_list->value, "Off");
    EXPECT_FLOAT_EQ(source->exposure->value, 0.01f);
}

// The name is a picture file, so resetProperties has no device properties to act on and must not
// throw.
TEST_F(ControllerTest, ResetOnAStillImageDoesNothing) {
    auto still = std::make_shared<FakeThreadedSource>();
    app::VideoDeviceController ctl(still, 0);
    ASSERT_TRUE(ctl.open_device(L"picture.png"));
    EXPECT_NO_THROW(ctl.resetProperties());
    ctl.close();
}

// --- colour picking -----------------------------------------------------------------------------

namespace {

// This copies the packed colour into bytes in the machine's own byte order. The expected arrays
// below are written in that memory order.
std::array<std::uint8_t, 4> bytes_of(std::uint32_t colour) {
    std::array<std::uint8_t, 4> out{};
    std::memcpy(out.data(), &colour, 4);
    return out;
}

} // namespace

TEST(PickColor, OnePixelOfEveryImageType) {
    // A 4x2 image; pixel (3, 1) holds bytes 1, 2, 3, ... of its sample.
    struct Case {
        image_type type;
        std::array<std::uint8_t, 4> expected;
    };
    // Byte order in the results: RGB32 bytes 1,2,3,4 come out as 3,2,1,4, and RGB24 as 3,2,1 with
    // 0 alpha. RGB64 takes the second byte of each 16-bit sample (2, 4, 6) in reverse order. 8-
    // and 16-bit mono and Bayer types repeat a single value. The type none gives all zeros.
    const Case cases[] = {
        {image_type::RGB32, {3, 2, 1, 4}},  {image_type::RGB24, {3, 2, 1, 0}},
        {image_type::RGB64, {6, 4, 2, 0}},  {image_type::MONO8, {1, 1, 1, 0}},
        {image_type::BGGR8, {1, 1, 1, 0}},  {image_type::MONO16, {2, 2, 2, 0}},
        {image_type::GRBG16, {2, 2, 2, 0}}, {image_type::none, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        auto src = std::make_shared<FakeThreadedSource>();
        app::VideoDeviceController ctl(src, 1);
        // At least 1 byte per pixel keeps the buffer non-empty for a type whose size may be 0.
        const std::uint32_t bpp = std::max(1u, ImageUtil::bytes_per_pixel(c.type));
        std::vector<std::uint8_t> pixels(4 * 2 * bpp, 0);
        for (std::uint32_t i = 0; i < bpp; ++i) {
            // The row stride is 4 * bpp, so pixel (3, 1) starts at byte (1 * 4 + 3) * bpp.
            pixels[(4 + 3) * bpp + i] = static_cast<std::uint8_t>(i + 1);
        }
        ctl.last_image = {c.type, 4, 2, 4 * bpp, false, pixels.data()};
        EXPECT_EQ(bytes_of(ctl.pickColor(3, 1)), c.expected);
    }
}

// Out-of-range coordinates are clamped, so (-5, 10000) reads (0, 479), which holds 77. With
// bottom_up set, row 0 maps to that same last buffer line. RGB24 reads row 0 from the first line
// regardless of the flag, and its byte 2 lands in output byte 0.
TEST(PickColor, ClampsAndFollowsTheLineOrder) {
    auto src = std::make_shared<FakeThreadedSource>();
    app::VideoDeviceController ctl(src, 1);
    std::vector<std::uint8_t> pixels(640 * 480, 0);
    pixels[479 * 640 + 0] = 77;
    ctl.last_image = {image_type::MONO8, 640, 480, 640, false, pixels.data()};
    EXPECT_EQ(bytes_of(ctl.pickColor(-5, 10000))[0], 77);

    // Bottom-up: row 0 is the last line of the buffer.
    ctl.last_image.bottom_up = true;
    EXPECT_EQ(bytes_of(ctl.pickColor(0, 0))[0], 77);

    // RGB24 ignores the flag.
    std::vector<std::uint8_t> rgb(2 * 2 * 3, 0);
    rgb[2] = 50; // pixel (0, 0) red
    ctl.last_image = {image_type::RGB24, 2, 2, 6, true, rgb.data()};
    EXPECT_EQ(bytes_of(ctl.pickColor(0, 0))[0], 50);
}

// YUV422 stores pairs of 4 bytes (Y0, U, Y1, V). x = 3 is the second pixel of the pair at bytes
// 4–7, so it uses luma 200 with U 90 and V 160, while x = 2 uses luma 100. Alpha is always 255.
TEST(PickColor, YuvUsesTheLumaOfThePixelWithinItsPair) {
    auto src = std::make_shared<FakeThreadedSource>();
    app::VideoDeviceController ctl(src, 1);
    // Two pairs: the second (x = 2, 3) starts at byte 4.
    std::vector<std::uint8_t> yuv{10, 128, 20, 128, 100, 90, 200, 160};
    ctl.last_image = {image_type::YUV422, 4, 1, 8, false, yuv.data()};
    std::uint8_t expected[4];
    ImageUtil::yuv_to_rgba(200, 90, 160, expected);
    const auto got = bytes_of(ctl.pickColor(3, 0));
    EXPECT_EQ(got[0], expected[0]);
    EXPECT_EQ(got[1], expected[1]);
    EXPECT_EQ(got[2], expected[2]);
    EXPECT_EQ(got[3], 255);
    ImageUtil::yuv_to_rgba(100, 90, 160, expected);
    EXPECT_EQ(bytes_of(ctl.pickColor(2, 0))[0], expected[0]);
}
