// The "Properties" dock's controller over the camera-stack stand-in: the exposure row, edited as
// a user would, changes the brightness of the camera's picture.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "app/property_view_controller.h"
#include "app_core/localization.h"
#include "camera_test_support.h"
#include "controllers/video_device_controller.h"
#include "fake_property_view.h"
#include "helper/folders.h"
#include "helper/text.h"
#include "imagesource/ovix_imagesource.h"
#include "imagesource/ovix_property.h"
#include "log_capture.h"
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

// One camera of the stand-in, opened and streaming in its best format, with the "Properties"
// dock's controller over a fake dock; in a temporary home without language texts.
class PropertyViewCamera : public ::testing::Test {
protected:
    void SetUp() override {
        camera_test::ensure_camera_lib();
        SKIP_WITHOUT_VARNIS();
        Localization::reset();
    }
    void TearDown() override {
        controller.dispose();
        if (device) {
            device->close();
        }
    }
    // `description` lists the camera as OVIX_SIM_CAMERAS does; `name` is its unique name.
    void open(const char* description, const std::wstring& name) {
        cams = std::make_unique<ScopedCameras>(description);
        device = std::make_shared<app::VideoDeviceController>(false);
        device->image_ready_callback = [](app::VideoDeviceController&,
                                          const zor_imagesource::image_descriptor&) {};
        device->pipeline_update_callback = [](app::VideoDeviceController&) {};
        device->snapshot.timeout = std::chrono::seconds(60); // a busy machine delivers late
        ASSERT_TRUE(device->open_device(name));
        device->setVideoformat(device->findBestVideoformat());
        device->start();
        controller.reset(device);
    }

    TempFolder home;
    ScopedEnv home_env{"HOME", home.path().string()};
    std::unique_ptr<ScopedCameras> cams;
    std::shared_ptr<app::VideoDeviceController> device;
    FakePropertyView view;
    app::PropertyViewController controller{&view};
};

TEST_F(PropertyViewCamera, TheExposureRowChangesThePicturesBrightness) {
    open("TST-X,2201,usb,GRAY8@320x240@30+15", L"TST-X - usb (2201)");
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
}

// The camera's exposure time in seconds, once two readings 300 ms apart agree within 1 % (for up
// to 60 s; the last reading either way).
double settled_exposure(OvixPropertyProvider* provider) {
    const auto read = [&] {
        return ovix_property_provider_get_float(provider, "ExposureTime", nullptr) / 1e6;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    double last = read();
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const double now = read();
        if (std::abs(now - last) <= 0.01 * now) {
            return now;
        }
        last = now;
    }
    return last;
}

TEST_F(PropertyViewCamera, UpdateShowsTheExposureTimeTheCamerasAutomaticChose) {
    open("TST-X,2202,usb,GRAY8@320x240@30", L"TST-X - usb (2202)");
    const auto camera =
        std::dynamic_pointer_cast<zor_imagesource::ovix_imagesource>(device->source);
    ASSERT_TRUE(camera);
    auto* provider = OVIX_PROPERTY_PROVIDER(camera->source_element());
    auto exposure = view.row<FakeExposureRow>("ExposureTime");
    auto automatic = view.row<FakeListRow>("ExposureAuto");
    ASSERT_TRUE(exposure && automatic);

    // The automatic takes over; once the five refreshes that follow the choice are over (100 ms
    // apart; the limit only ends a failing test), its target changes and the camera moves its
    // exposure time on its own.
    const auto mode = std::dynamic_pointer_cast<zor_imagesource::ovix_property_interface>(
        camera
            ->find_interface(zor_imagesource::property_item_type::Exposure,
                             zor_imagesource::property_element_type::Auto,
                             zor_imagesource::property_interface_type::type_list)
            .lock());
    ASSERT_TRUE(mode);
    automatic->edit(L"Continuous");
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool refreshed = false;
    while (!(refreshed = mode->refresh_count() >= 5) && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(refreshed) << "the refreshes after the choice did not end";
    ovix_property_provider_set_integer(provider, "ExposureAutoReference", 30, nullptr);
    const double chosen = settled_exposure(provider);
    ASSERT_GT(std::abs(exposure->value - chosen), 0.2 * chosen) << "the row has not caught up";

    view.onUpdate(&view);
    EXPECT_NEAR(exposure->value, chosen, 0.03 * chosen);
    EXPECT_FALSE(exposure->enabled) << "locked while the automatic runs";
}

// Every property and category that the stand-in's cameras and the stream element offer has its
// texts in both language files: building the dock misses no key. Cameras with and without their
// own automatics and lens, in colour and grey, give every name the two can offer.
TEST(CameraStackTexts, EveryNameTheCameraStackOffersHasItsTextsInBothLanguages) {
    camera_test::ensure_camera_lib();
    SKIP_WITHOUT_VARNIS();
    TempFolder home;
    ScopedEnv home_env{"HOME", home.path().string()};
    helper::setup_directory_paths(std::filesystem::path(CALIQO_SOURCE_DIR) / "data", {});
    ScopedCameras cams("TST-P,2301,usb,bggr@320x240@30,lens;"
                       "TST-Q,2302,usb,bggr16@320x240@30,manual-lens,no-auto;"
                       "TST-R,2303,usb,GRAY8@320x240@30,no-auto;"
                       "TST-S,2304,usb,grbg@320x240@30;"
                       "TST-T,2305,usb,GRAY8@320x240@30,manual-lens,no-auto");
    for (const wchar_t* language : {L"en-US", L"de-DE"}) {
        Localization::reset();
        Localization::setLanguage(language);
        for (const wchar_t* name :
             {L"TST-P - usb (2301)", L"TST-Q - usb (2302)", L"TST-R - usb (2303)",
              L"TST-S - usb (2304)", L"TST-T - usb (2305)"}) {
            const std::string what = helper::wstring_to_utf8(std::wstring(language) + L" " + name);
            LogCapture log;
            auto device = std::make_shared<app::VideoDeviceController>(false);
            device->image_ready_callback = [](app::VideoDeviceController&,
                                              const zor_imagesource::image_descriptor&) {};
            device->pipeline_update_callback = [](app::VideoDeviceController&) {};
            ASSERT_TRUE(device->open_device(name)) << what;
            device->setVideoformat(device->findBestVideoformat());
            device->start();
            FakePropertyView view;
            app::PropertyViewController controller(&view);
            controller.reset(device);
            EXPECT_FALSE(view.rows.empty()) << what;
            EXPECT_FALSE(log.contains("Missing localization key")) << what << "\n" << log.text();
            EXPECT_FALSE(log.contains("Unknown Property")) << what << "\n" << log.text();
            controller.dispose();
            device->close();
        }
    }
    Localization::reset();
    helper::setup_directory_paths({}, {});
}

} // namespace
