// The "Properties" dock's controller over the camera-stack stand-in: the exposure row, edited as
// a user would, changes the brightness of the camera's picture.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/core/localization.h"
#include "app/core/video_device_controller.h"
#include "app/property_view_controller.h"
#include "camera_test_support.h"
#include "fake_property_view.h"
#include "temp_folder.h"

namespace {

using camera_test::ScopedCameras;
using namespace test_fakes;

// Mean of every byte of the next picture.
double mean_brightness(app::VideoDeviceController& device) {
    const auto frame = device.snapImage();
    double sum = 0;
    for (std::uint32_t y = 0; y < frame.height; ++y) {
        const std::uint8_t* line = frame.data + y * frame.pitch;
        for (std::uint32_t x = 0; x < frame.pitch; ++x) {
            sum += line[x];
        }
    }
    return frame.height ? sum / (double(frame.height) * frame.pitch) : 0.0;
}

// The brightness once the camera applied a change: pictures are taken until one satisfies the
// condition, for up to 10 s (the camera applies a change with the next frames, however loaded
// the machine is); the last one is returned either way.
template <class Condition>
double brightness_when(app::VideoDeviceController& device, Condition condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    double mean = mean_brightness(device);
    while (!condition(mean) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        mean = mean_brightness(device);
    }
    return mean;
}

TEST(PropertyViewCamera, TheExposureRowChangesThePicturesBrightness) {
    camera_test::ensure_camera_lib();
    SKIP_WITHOUT_VARNIS();
    TempFolder home;
    ScopedEnv home_env{"HOME", home.path().string()};
    Localization::reset();
    ScopedCameras cams("TST-X,2201,usb,GRAY8@320x240@30+15");
    auto device = std::make_shared<app::VideoDeviceController>(false);
    device->image_ready_callback = [](app::VideoDeviceController&,
                                      const zor_imagesource::image_descriptor&) {};
    device->pipeline_update_callback = [](app::VideoDeviceController&) {};
    ASSERT_TRUE(device->open_device(L"TST-X - usb (2201)"));
    device->setVideoformat(device->findBestVideoformat());
    device->start();

    FakePropertyView view;
    app::PropertyViewController controller(&view);
    controller.reset(device);
    // Without language texts the rows carry the camera's property names.
    auto exposure = view.row<FakeExposureRow>("ExposureTime");
    ASSERT_TRUE(exposure);
    EXPECT_TRUE(exposure->enabled);
    EXPECT_NEAR(exposure->value, 0.01f, 1e-6f);

    const double normal = mean_brightness(*device);
    exposure->edit(0.004f);
    const double darker = brightness_when(*device, [&](double m) { return m + 5 < normal; });
    EXPECT_LT(darker + 5, normal);
    exposure->edit(0.025f);
    const double brighter = brightness_when(*device, [&](double m) { return m > normal + 5; });
    EXPECT_GT(brighter, normal + 5);

    // "Update" reads the camera's value back into the row and writes nothing.
    controller.updateItems();
    EXPECT_NEAR(exposure->value, 0.025f, 1e-4f);

    controller.dispose();
    device->close();
}

} // namespace
