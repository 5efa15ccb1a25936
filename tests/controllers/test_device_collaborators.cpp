// The device controller's collaborators on their own: the snapshot hand-over, the frame meter's
// overdue rule and no-image watch with a fake clock, and the live filters' output buffer.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "controllers/device_frame_meter.h"
#include "controllers/device_live_filters.h"
#include "controllers/device_snapshot.h"

using namespace std::chrono_literals;
using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;

namespace {

// Fake clock for DeviceFrameMeter: tests set meter_now in milliseconds before each call, and the
// meter reads it through meter.clock.
std::int64_t meter_now = 0;
std::int64_t meter_clock() {
    return meter_now;
}

// Resizes the caller's vector to width * height bytes, one byte per pixel, and points the
// descriptor at it. For example, 4 x 2 gives 8 bytes. The vector must outlive the descriptor and
// must not be resized afterwards.
image_descriptor mono8(std::vector<std::uint8_t>& pixels, std::uint32_t width,
                       std::uint32_t height) {
    pixels.resize(static_cast<std::size_t>(width) * height);
    return {image_type::MONO8, width, height, width, false, pixels.data()};
}

} // namespace

// --- DeviceSnapshot ------------------------------------------------------------------------------

TEST(DeviceSnapshot, OnlyARequestedFrameIsCopiedAndTheCopyIsItsOwn) {
    app::DeviceSnapshot snapshot;
    std::vector<std::uint8_t> pixels(8, 1);
    const image_descriptor frame = mono8(pixels, 4, 2);

    snapshot.store(frame); // nothing asked for: the frame path copies nothing
    EXPECT_EQ(snapshot.picture().data, nullptr);
    EXPECT_TRUE(snapshot.bytes().empty());

    // request(false) arms one copy: the next store takes it and clears pending.
    snapshot.request(false);
    EXPECT_TRUE(snapshot.pending());
    snapshot.store(frame);
    EXPECT_FALSE(snapshot.pending());
    // Overwriting the source buffer after the store shows that last() points at the snapshot's own
    // bytes, which still hold 1.
    pixels.assign(pixels.size(), 2); // the source reuses its buffer for the next frame
    const image_descriptor kept = snapshot.last();
    EXPECT_EQ(kept.data, snapshot.bytes().data());
    EXPECT_EQ(kept.width, 4u);
    EXPECT_EQ(kept.data[7], 1);
}

TEST(DeviceSnapshot, PausedTakeHandsOutOnlyAKeptPictureAndNeverWaits) {
    app::DeviceSnapshot snapshot;
    snapshot.timeout = 5000ms;
    const auto begin = std::chrono::steady_clock::now();
    // With nothing kept, a paused take throws at once instead of waiting out the 5 s timeout; the
    // 1 s bound checks this.
    EXPECT_THROW(snapshot.take(true), std::runtime_error) << "nothing was kept";
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 1000ms);
    EXPECT_FALSE(snapshot.pending()) << "a paused device delivers nothing to serve a request";

    std::vector<std::uint8_t> pixels(8, 5);
    snapshot.request(false);
    snapshot.store(mono8(pixels, 4, 2));
    // The picture kept by the earlier store is still handed out, so take(true) returns byte 5.
    snapshot.request(true); // paused: no new request
    EXPECT_FALSE(snapshot.pending());
    EXPECT_EQ(snapshot.take(true).data[0], 5);
}

TEST(DeviceSnapshot, ATimedOutTakeIsWithdrawnButATimedOutWaitKeepsItsRequest) {
    app::DeviceSnapshot snapshot;
    snapshot.timeout = 20ms;
    std::vector<std::uint8_t> pixels(8, 9);
    const image_descriptor frame = mono8(pixels, 4, 2);

    // take(false) waits the 20 ms timeout, throws with this message and withdraws its request, so
    // the later store copies nothing.
    try {
        snapshot.take(false);
        FAIL() << "a take without a frame must fail";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Snap image timeout.");
    }
    snapshot.store(frame); // late: its caller has given up
    EXPECT_EQ(snapshot.picture().data, nullptr);

    // The asynchronous form: the request stays, so a frame that comes later still serves it.
    snapshot.request(false);
    // Before any frame, last() throws, but the request stays pending, so the store at 610 still
    // serves it.
    EXPECT_THROW(snapshot.last(), std::runtime_error);
    EXPECT_TRUE(snapshot.pending());
    snapshot.store(frame);
    EXPECT_EQ(snapshot.last().data[0], 9);
}

// --- DeviceFrameMeter ----------------------------------------------------------------------------

TEST(DeviceFrameMeter, TheShownRateDropsToZeroOnceFramesAreOverdue) {
    // rate is the nominal fps given to restart; shown is what shown_fps must return.
    struct Case {
        float rate;
        std::int64_t quiet_ms; // since the last frame
        bool running;
        float shown;
    };
    // Overdue after two frame times, at least 2 s.
    const Case cases[] = {
        {30.0f, 2000, true, 30.0f}, {30.0f, 2001, true, 0.0f}, {0.25f, 7999, true, 0.25f},
        {0.25f, 8001, true, 0.0f},  {30.0f, 0, false, 0.0f},   {0.0f, 1999, true, 0.0f},
        {0.0f, 2001, true, 0.0f},   {1.0f, 2000, true, 1.0f},
    };
    // Worked limits: at 30 fps two frame times are about 67 ms, so 2 s applies: 2000 ms is still
    // shown and 2001 ms gives zero. At 0.25 fps one frame time is 4000 ms, so the limit is 8000
    // ms. At 1 fps, 2000 ms is exactly two frame times and is still shown. A stopped device or a
    // zero rate always shows 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " fps, " << c.quiet_ms << " ms quiet");
        app::DeviceFrameMeter meter;
        meter.clock = &meter_clock;
        // Reset before each restart, so quiet_ms counts from the restart.
        meter_now = 50'000;
        meter.restart(c.rate); // the nominal rate, from the start's time on
        meter_now += c.quiet_ms;
        EXPECT_FLOAT_EQ(meter.shown_fps(c.running), c.shown);
    }
}

TEST(DeviceFrameMeter, TheWatchReportsAStreamThatStallsOncePerRestart) {
    app::DeviceFrameMeter meter;
    std::mutex frames_lock;
    meter.clock = &meter_clock;
    meter_now = 0;
    meter.restart(15.0f);
    constexpr std::int64_t interval = 5000;

    // One frame at time 0. The check at 5001 sees it, and 7000 is under 5000 ms after that check.
    // At 10,002 no frame has come since 5001, so the watch reports. At 20,000 it has already
    // reported.
    meter.frame_handed_on();
    meter_now = 5001;
    EXPECT_FALSE(meter.watch_reports(interval, frames_lock)) << "frames came";
    meter_now = 7000;
    EXPECT_FALSE(meter.watch_reports(interval, frames_lock)) << "within the next interval";
    meter_now = 10'002;
    EXPECT_TRUE(meter.watch_reports(interval, frames_lock)) << "none since the last check";
    meter_now = 20'000;
    EXPECT_FALSE(meter.watch_reports(interval, frames_lock)) << "reported once per start";

    // restart re-arms the watch: at 25,001, with no frame since, it reports again.
    meter.restart(15.0f);
    meter_now = 25'001;
    EXPECT_TRUE(meter.watch_reports(interval, frames_lock)) << "a restart arms it again";

    // A device switched to trigger mode may send nothing.
    meter.restart_counts();
    // After restart_interval(false), no report comes at 40,000 even though no frame has arrived.
    meter.restart_interval(false);
    meter_now = 40'000;
    EXPECT_FALSE(meter.watch_reports(interval, frames_lock));
}

// --- DeviceLiveFilters ---------------------------------------------------------------------------

TEST(DeviceLiveFilters, TheOutputBufferIsReusedFromFrameToFrame) {
    app::DeviceLiveFilters filters;
    // Enabling Invert turns every zero input byte into 255 in the output.
    ASSERT_TRUE(filters.set_active(app::DeviceLiveFilters::applies_to(image_type::MONO8)));
    for (const auto& f : filters.pipeline.filters) {
        if (f->name == L"Invert") {
            f->setValue(L"Enabled", true);
        }
    }
    // Both vectors start empty; mono8 sizes them to 3072 and 64 zero bytes.
    std::vector<std::uint8_t> large_pixels(0);
    std::vector<std::uint8_t> small_pixels(0);
    const image_descriptor large = mono8(large_pixels, 64, 48);
    const image_descriptor small = mono8(small_pixels, 16, 4);

    // The first apply writes into the filters' own buffer, not into the input.
    const std::uint8_t* first = filters.apply(large).data;
    EXPECT_NE(first, large.data);
    EXPECT_EQ(first, filters.buffer().data());
    // Large, small, then large again all return the first buffer, while the output width follows
    // each input.
    for (const image_descriptor* frame : {&large, &small, &large}) {
        const image_descriptor& out = filters.apply(*frame);
        EXPECT_EQ(out.data, first) << "no allocation per frame";
        EXPECT_EQ(out.width, frame->width);
        EXPECT_EQ(out.data[0], 255);
    }
}
