// Values the GUI thread changes while a streaming thread reads them: the live filters' settings
// and the live view's transform. Each test writes on one thread and reads on another for a
// while; a ThreadSanitizer build reports any value that is not handed over safely.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "controller_fixture.h"
#include "controllers/live_view_geometry.h"

using namespace app_test;

TEST_F(ControllerTest, FilterSettingsChangeWhileTheStreamingThreadFilters) {
    open_and_start();
    controller->on_pipeline_update();
    ASSERT_TRUE(controller->live_filters.pipeline.active);
    ASSERT_TRUE(received.wait_for(1));
    const auto contrast = filter_named(*controller, L"BrightnessContrast");
    const auto invert = filter_named(*controller, L"Invert");

    // As the filter dock does: switch filters on and off and move the sliders, frame after frame.
    const int first = received.count();
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (int i = 0; received.count() < first + 40 && std::chrono::steady_clock::now() < deadline;
         ++i) {
        contrast->setValue(L"Enabled", i % 2 == 0);
        contrast->setValue(L"Brightness", i % 100 - 50);
        contrast->setValue(L"Contrast", i % 101);
        invert->setValue(L"Enabled", i % 3 == 0);
        std::this_thread::sleep_for(50us);
    }
    EXPECT_GE(received.count(), first + 40) << "frames kept coming while the settings changed";

    // Once the settings rest, the next frames show them.
    contrast->setValue(L"Enabled", false);
    invert->setValue(L"Enabled", true);
    const int settled = received.count() + 2; // one frame may have been filtered meanwhile
    ASSERT_TRUE(received.wait_for(settled + 1));
    std::lock_guard lock(received.mutex);
    // The fake's frame n holds n % 256 in every byte, so inverted frames count down.
    const std::uint8_t last = received.first_bytes.back();
    const std::uint8_t before = received.first_bytes[received.first_bytes.size() - 2];
    EXPECT_EQ(static_cast<std::uint8_t>(before - last), 1) << "the last frames are inverted";
}

TEST(LiveViewGeometryThreads, TheTransformIsReadWhileTheGuiThreadChangesIt) {
    app::LiveViewGeometry geometry;
    geometry.setImageSize({640, 480});
    const app::LiveViewGeometry::Point view{800, 600};

    std::atomic<bool> done{false};
    std::atomic<int> unusable{0};
    // A recording's overlays: the scale bar's zoom, the transform of the burnt-in image and
    // a script's point mapping, on the streaming thread.
    std::thread streaming([&] {
        while (!done) {
            const float zoom = geometry.targetZoom();
            const float rotation = geometry.rotation();
            const auto point = geometry.windowFromData({10, 20}, view);
            const auto pixel = geometry.imagePixelFromWindow({400, 300}, view);
            if (!(zoom > 0.0f) || std::fmod(rotation, 90.0f) != 0.0f ||
                !std::isfinite(point.x + point.y) || pixel.x < 0 || pixel.x >= 640 || pixel.y < 0 ||
                pixel.y >= 480) {
                ++unusable;
            }
        }
    });
    // The mouse wheel, the rotate and flip buttons and the pan on the GUI thread.
    for (int i = 0; i < 2000; ++i) {
        geometry.setTargetZoom(geometry.nextZoom(i % 20 < 10 ? 1.5f : 1.0f / 1.5f));
        geometry.zoomAbout(geometry.targetZoom(), {400, 300}, view);
        geometry.panBy({1, -1});
        geometry.clampPan(view);
        if (i % 100 == 0) {
            geometry.rotateRight();
            geometry.toggleHorizontalFlip();
            geometry.toggleVerticalFlip();
        }
    }
    done = true;
    streaming.join();
    EXPECT_EQ(unusable, 0);
}
