// The device controller's streaming state, frame hand-on, filters and snapshots over a fake
// threaded source.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "controller_fixture.h"
#include "filter/filter_base.h"
#include "log_capture.h"

using namespace app_test;
using test_fakes::make_format;
using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;

namespace {

// The test's clock value. It is atomic because the meter may read it from the source's frame
// delivery while the test advances it.
std::atomic<std::int64_t> fake_now{0};
// A plain function, so it can be assigned to `meter.clock` in place of real time.
std::int64_t fake_clock() {
    return fake_now;
}

} // namespace

TEST_F(ControllerTest, OpenSetsTheIdentityAndStartHandsFramesOn) {
    // The name before the parentheses becomes the device name, and the text inside them becomes
    // the serial.
    ASSERT_TRUE(controller->open_device(L"Fake Cam (F1)"));
    EXPECT_EQ(source->opened_name, L"Fake Cam (F1)");
    EXPECT_EQ(controller->device_id.name, L"Fake Cam");
    EXPECT_EQ(controller->device_id.serial, L"F1");
    EXPECT_TRUE(controller->isValid());
    EXPECT_FALSE(controller->isRunning());

    controller->start();
    EXPECT_TRUE(controller->isRunning());
    EXPECT_FLOAT_EQ(controller->meter.fps(), 15.0f); // the nominal rate until measured
    ASSERT_TRUE(received.wait_for(3));

    controller->stop();
    EXPECT_FALSE(controller->isRunning());
    // Exactly one stop reaches the source. The 20 ms wait then checks that no frame is handed on
    // after `stop` returns.
    EXPECT_EQ(source->stop_calls, 1);
    const int after_stop = received.count();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(received.count(), after_stop);
}

TEST_F(ControllerTest, OpenFailureIsLoggedAndLeavesTheControllerUnopened) {
    source->fail_open = true;
    LogCapture log;
    EXPECT_FALSE(controller->open_device(L"nothing"));
    // A failed open is logged with the exception text and leaves `opened` false.
    EXPECT_TRUE(log.contains("error|Failed to open device. what(): Device does not exist."));
    EXPECT_FALSE(controller->opened);
    EXPECT_FALSE(controller->isValid());
}

TEST_F(ControllerTest, StartOnAStreamingOrInvalidSourceDoesNothing) {
    // Start without an open device leaves the controller stopped.
    controller->start(); // not open
    EXPECT_FALSE(controller->isRunning());
    open_and_start();
    controller->start();
    // A second start on a streaming controller must not start the source again, so "start" appears
    // once in the source's log.
    EXPECT_EQ(std::count(source->log.begin(), source->log.end(), "start"), 1);
}

TEST_F(ControllerTest, FramesWhileNotRunningOnlyAdvanceTheMeter) {
    fake_now = 10'000;
    controller->meter.clock = &fake_clock;
    ASSERT_TRUE(controller->open_device(L"Fake Cam (F1)"));
    image_descriptor frame{image_type::MONO8, 4, 2, 4, false, nullptr};
    std::vector<std::uint8_t> pixels(8, 7);
    frame.data = pixels.data();

    // 20 frames at 10 000 ms and one at 12 000 ms give 21 frames in a 2000 ms window: 21 / 2000 x
    // 1000 = 10.5 fps. Since the controller is not running, no frame is handed on or kept.
    controller->meter.counter.windowStart = 10'000;
    for (int i = 0; i < 20; ++i) {
        source->deliver(frame);
    }
    fake_now = 12'000;
    source->deliver(frame);
    EXPECT_FLOAT_EQ(controller->meter.fps(), 21.0f / 2000.0f * 1000.0f);
    EXPECT_EQ(received.count(), 0);
    EXPECT_EQ(controller->last_image.data, nullptr);
}

TEST_F(ControllerTest, TheShownFrameRateFollowsTheFramesThatArrive) {
    fake_now = 100'000;
    controller->meter.clock = &fake_clock;
    source->sending = false; // frames come only as the steps deliver them
    open_and_start();
    image_descriptor frame{image_type::MONO8, 4, 2, 4, false, nullptr};
    std::vector<std::uint8_t> pixels(8, 7);
    frame.data = pixels.data();

    struct Step {
        const char* what;
        int frame_ms; // interval of the frames delivered first
        int frames;
        int quiet_ms; // then this long without a frame
        float shown;
    };
    // Before any frame the nominal 15 is shown. It falls to 0 once 2100 ms pass with no frame.
    // Frames 100 ms apart show 10, which a 1500 ms gap keeps, but a further 600 ms (2100 ms quiet)
    // drops it to 0. Frames 3000 ms apart show 1/3 even 2900 ms after the last one.
    const Step steps[] = {
        {"the nominal rate until measured", 0, 0, 1900, 15.0f},
        {"nothing delivered for 2 s", 0, 0, 200, 0.0f},
        {"10 frames a second", 100, 30, 0, 10.0f},
        {"a gap of 1.5 s", 0, 0, 1500, 10.0f},
        {"no frame for over 2 s", 0, 0, 600, 0.0f},
        {"one frame every 3 s, between two of them", 3000, 3, 2900, 1.0f / 3.0f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        for (int i = 0; i < step.frames; ++i) {
            fake_now += step.frame_ms;
            source->deliver(frame);
        }
        fake_now += step.quiet_ms;
        EXPECT_NEAR(controller->measuredFramerate(), step.shown, 0.001f);
    }
    controller->stop();
    // Stopping shows 0 at once.
    EXPECT_EQ(controller->measuredFramerate(), 0.0f) << "a stopped stream";
}

TEST_F(ControllerTest, StopPauseAndCloseNeverDeadlockWithAFrameInFlight) {
    // The handler is slow, so stop and pause nearly always meet a frame in flight; the source
    // waits for it while holding its own lock, as the camera source does.
    controller->image_ready_callback = [this](app::VideoDeviceController&,
                                              const image_descriptor& f) {
        std::this_thread::sleep_for(3ms);
        received(f);
    };
    // A period of 0 sends frames back to back, so with the 3 ms handler a frame is almost always
    // in flight.
    source->period = 0ms;
    ASSERT_TRUE(controller->open_device(L"Fake Cam (F1)"));
    for (int round = 0; round < 10; ++round) {
        controller->start();
        ASSERT_TRUE(received.wait_for(received.count() + 1));
        // Even rounds also pause and resume mid-stream. The final `close` comes while the stream
        // is running.
        if (round % 2 == 0) {
            controller->pause();
            EXPECT_TRUE(controller->isPause());
            controller->resume();
        }
        controller->stop();
    }
    controller->start();
    ASSERT_TRUE(received.wait_for(received.count() + 1));
    controller->close();
    EXPECT_FALSE(controller->opened);
}

TEST_F(ControllerTest, UnfilteredFramesAreHandedOnWithoutACopy) {
    source->formats = {make_format(image_type::MONO8, 16, 4)};
    ASSERT_TRUE(controller->open_device(L"Fake Cam (F1)"));
    // The MONO8 format makes the pipeline active, but no filter is enabled yet.
    controller->on_pipeline_update();
    ASSERT_TRUE(controller->live_filters.pipeline.active);
    // Setting `running` directly makes delivered frames count as live without calling `start`.
    controller->running = true;
    std::vector<std::uint8_t> pixels(16 * 4, 9);
    source->deliver({image_type::MONO8, 16, 4, 16, false, pixels.data()});
    ASSERT_EQ(received.count(), 1);
    // With no filter enabled the frame's own pixel pointer is handed on, and `last_image` keeps it
    // too.
    EXPECT_EQ(received.last.data, pixels.data());
    EXPECT_EQ(controller->last_image.data, pixels.data());
    EXPECT_TRUE(controller->live_filters.buffer().empty());

    // Enabled, then disabled again: the filter's buffer is given back.
    filter_named(*controller, L"Invert")->setValue(L"Enabled", true);
    source->deliver({image_type::MONO8, 16, 4, 16, false, pixels.data()});
    EXPECT_EQ(received.last.data, controller->live_filters.buffer().data());
    // With Invert enabled the output lives in the filter buffer: 255 - 9 = 246.
    EXPECT_EQ(received.first_bytes.back(), 255 - 9);
    filter_named(*controller, L"Invert")->setValue(L"Enabled", false);
    source->deliver({image_type::MONO8, 16, 4, 16, false, pixels.data()});
    EXPECT_EQ(received.last.data, pixels.data());
    // Disabling the filter restores hand-on without a copy and empties the filter buffer.
    EXPECT_TRUE(controller->live_filters.buffer().empty());
}

TEST_F(ControllerTest, EnabledFilterRunsOnMonoAndColourButNotOnBayerOrYuv) {
    struct Case {
        image_type type;
        bool filtered;
    };
    // Mono and RGB types activate the pipeline. Bayer, YUV422 and RGGB16 leave it inactive, so
    // even an enabled filter passes their pixels through untouched.
    const Case cases[] = {
        {image_type::MONO8, true},  {image_type::RGB32, true},   {image_type::RGB24, true},
        {image_type::BGGR8, false}, {image_type::YUV422, false}, {image_type::RGGB16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(zor_imagesource::image_type_name(c.type));
        auto src = std::make_shared<test_fakes::FakeThreadedSource>();
        src->formats = {make_format(c.type, 16, 4)};
        app::VideoDeviceController ctl(src, 1);
        Received got;
        ctl.image_ready_callback = [&](app::VideoDeviceController&, const image_descriptor& f) {
            got(f);
        };
        ctl.pipeline_update_callback = [](app::VideoDeviceController&) {};
        ASSERT_TRUE(ctl.open_device(L"x"));
        ctl.on_pipeline_update();
        EXPECT_EQ(ctl.live_filters.pipeline.active, c.filtered);
        filter_named(ctl, L"Invert")->setValue(L"Enabled", true);
        ctl.running = true;
        const auto format = src->videoformat_current();
        // The buffer size and pitch come from the fake's current format, which holds one tightly
        // packed frame.
        std::vector<std::uint8_t> pixels(format.width * format.bytes_per_pixel * format.height, 40);
        src->deliver({c.type, format.width, format.height, format.width * format.bytes_per_pixel,
                      false, pixels.data()});
        ASSERT_EQ(got.count(), 1);
        if (c.filtered) {
            EXPECT_EQ(got.last.data, ctl.live_filters.buffer().data());
            // A filtered byte of 40 becomes 255 - 40 = 215 in the filter buffer.
            EXPECT_EQ(got.first_bytes.back(), 255 - 40);
        } else {
            EXPECT_EQ(got.last.data, pixels.data());
            EXPECT_EQ(got.first_bytes.back(), 40);
        }
        ctl.running = false;
        ctl.close();
    }
}

TEST_F(ControllerTest, FilterBufferGrowsWhenOnlyThePitchGrows) {
    ASSERT_TRUE(controller->open_device(L"Fake Cam (F1)"));
    controller->on_pipeline_update();
    filter_named(*controller, L"Invert")->setValue(L"Enabled", true);
    controller->running = true;

    std::vector<std::uint8_t> tight(64 * 48 * 4, 10);
    // The tight frame needs 64 x 4 x 48 = 12 288 bytes.
    source->deliver({image_type::RGB32, 64, 48, 64 * 4, false, tight.data()});
    // Same size and type, wider lines: the buffer must follow the pitch.
    const std::uint32_t pitch = 64 * 4 + 64;
    std::vector<std::uint8_t> padded(static_cast<std::size_t>(pitch) * 48, 20);
    source->deliver({image_type::RGB32, 64, 48, pitch, false, padded.data()});

    // The padded frame needs 320 x 48 = 15 360 bytes. Its last line starts at 47 x 320 = 15 040,
    // past the end of a buffer sized for the tight frame.
    ASSERT_GE(controller->live_filters.buffer().size(), padded.size());
    const std::uint8_t* last_line = controller->live_filters.buffer().data() + 47u * pitch;
    EXPECT_EQ(last_line[0], 255 - 20);
    EXPECT_EQ(received.last.pitch, pitch);
}

TEST_F(ControllerTest, AFailingPipelineHandsTheFrameOnUnfiltered) {
    ASSERT_TRUE(controller->open_device(L"Fake Cam (F1)"));
    // Forcing the pipeline active lets the unknown type reach the filter.
    controller->live_filters.pipeline.active = true; // as if the format allowed it
    filter_named(*controller, L"Invert")->setValue(L"Enabled", true);
    controller->running = true;
    std::vector<std::uint8_t> yuv(8 * 2 * 2, 33);
    LogCapture log;
    // The invert filter has no kernel for YUV422 here only if no converter exists; use a type
    // outside the table to force the failure.
    source->deliver({static_cast<image_type>(42), 8, 2, 16, false, yuv.data()});
    ASSERT_EQ(received.count(), 1);
    // When filtering fails the source's own pixels are handed on and an error is logged, so the
    // frame is not dropped.
    EXPECT_EQ(received.last.data, yuv.data());
    EXPECT_NE(log.text().find("error|"), std::string::npos);
}

TEST_F(ControllerTest, SnapWaitsForTheNextFrameAndTwoSnapsDiffer) {
    // Frames every 5 ms. The test expects the fake's successive frames to differ in their first
    // byte.
    source->period = 5ms;
    open_and_start();
    const image_descriptor first = controller->snapImage();
    ASSERT_NE(first.data, nullptr);
    const std::uint8_t first_value = first.data[0];
    // The snap points into the controller's snapshot storage, not into the source's frame.
    EXPECT_EQ(first.data, controller->snapshot.bytes().data());
    EXPECT_EQ(first.width, 64u);
    const image_descriptor second = controller->snapImage();
    EXPECT_NE(second.data[0], first_value);
}

TEST_F(ControllerTest, SnapTimeoutReportsFailureAndNeverReturnsTheOldPicture) {
    open_and_start();
    const image_descriptor good = controller->snapImage();
    ASSERT_NE(good.data, nullptr);
    const std::uint8_t held = good.data[0];

    // From here no frames arrive, so the 100 ms snap must time out.
    source->set_sending(false); // returns once a frame on its way is through
    controller->snapshot.timeout = 100ms;
    const auto begin = std::chrono::steady_clock::now();
    try {
        controller->snapImage();
        FAIL() << "a snap without frames must fail";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Snap image timeout.");
    }
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 100ms);
    // A failed snap leaves no picture, so the earlier frame is never returned as if it were new.
    EXPECT_EQ(controller->snapshot.picture().data, nullptr);

    // Frames come back: the withdrawn request takes none of them, the old pixels stay as they
    // were, and the next snap gets a fresh frame.
    source->set_sending(true);
    ASSERT_TRUE(received.wait_for(received.count() + 3));
    // The timed-out request is withdrawn, so frames arriving later neither fill it nor overwrite
    // the held bytes.
    EXPECT_FALSE(controller->snapshot.pending());
    EXPECT_EQ(controller->snapshot.bytes()[0], held);
    controller->snapshot.timeout = 60s;
    const image_descriptor fresh = controller->snapImage();
    EXPECT_NE(fresh.data, nullptr);
}

TEST_F(ControllerTest, PausedSnapReturnsThePictureKeptByPause) {
    open_and_start();
    ASSERT_TRUE(received.wait_for(2));
    controller->pause();
    ASSERT_TRUE(controller->isPause());
    // Pausing keeps a picture. A paused snap returns it within 100 ms instead of waiting for a
    // frame.
    const std::uint8_t kept = controller->snapshot.picture().data[0];
    const auto begin = std::chrono::steady_clock::now();
    const image_descriptor snap = controller->snapImage();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 100ms);
    EXPECT_EQ(snap.data[0], kept);
    // The low byte of the picked colour at (0, 0) matches the kept picture's first byte.
    EXPECT_EQ(controller->pickColor(0, 0) & 0xFF, kept);
}

TEST_F(ControllerTest, AsynchronousSnapshot) {
    controller->snapshot.timeout = 100ms;
    open_and_start();
    // Without a prior request `lastImageDesc` throws once the 100 ms timeout runs out.
    EXPECT_THROW(controller->lastImageDesc(), std::runtime_error); // nothing requested
    controller->snapshot.timeout = 60s;
    controller->snapImageDesc();
    const image_descriptor snap = controller->lastImageDesc();
    ASSERT_NE(snap.data, nullptr);
    // Freeing empties the snapshot but keeps its capacity for the next one.
    controller->freeSnapedImageDesc();
    EXPECT_TRUE(controller->snapshot.bytes().empty());
    EXPECT_GT(controller->snapshot.bytes().capacity(), 0u);
}

TEST_F(ControllerTest, CloseAfterDeviceLossDoesNotStopTheSourceButStillCloses) {
    open_and_start();
    ASSERT_TRUE(received.wait_for(1));
    source->lose_device();
    // After the loss `close` skips the source's stop, yet still closes the source and writes the
    // filter settings.
    EXPECT_TRUE(controller->device_lost);
    const int stops = source->stop_calls;
    controller->close();
    EXPECT_EQ(source->stop_calls, stops);
    EXPECT_FALSE(controller->isRunning());
    EXPECT_FALSE(controller->opened);
    EXPECT_FALSE(source->is_open());
    // Filter settings were still written.
    EXPECT_TRUE(std::filesystem::exists(controller->filter_settings_path(L"Invert")));
}

TEST_F(ControllerTest, StillImageWritesNoDeviceState) {
    auto still = std::make_shared<test_fakes::FakeThreadedSource>();
    // A controller built with 0 over a path to a picture.
    app::VideoDeviceController ctl(still, 0);
    ASSERT_TRUE(ctl.open_device(L"/tmp/picture.png"));
    const auto state = home.path() / "state.json";
    // Saving state for this kind of source writes no file.
    ctl.saveDeviceState(state);
    EXPECT_FALSE(std::filesystem::exists(state));
    ctl.close();
}

TEST_F(ControllerTest, PipelineUpdateReportsOnlyChanges) {
    source->formats = {make_format(image_type::BGGR8, 16, 4),
                       make_format(image_type::MONO8, 16, 4)};
    // The first format, BGGR8, is current after open.
    ASSERT_TRUE(controller->open_device(L"x"));
    controller->on_pipeline_update();
    // Bayer leaves the pipeline inactive, which is no change, so nothing is reported.
    EXPECT_EQ(pipeline_updates, 0); // Bayer: stays inactive
    controller->setVideoformat(L"MONO8 (16x4)");
    EXPECT_TRUE(controller->live_filters.pipeline.active);
    // Switching to MONO8 activates the pipeline, which is one change and one report. Repeating the
    // update changes nothing and adds none.
    EXPECT_EQ(pipeline_updates, 1);
    controller->on_pipeline_update();
    EXPECT_EQ(pipeline_updates, 1);
}
