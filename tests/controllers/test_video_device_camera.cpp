// The device controller over the camera source and the camera-stack stand-in: open, start,
// snap, trigger mode, filters on the stream, and files named by a camera's own name.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>

#include "app_core/application_paths.h"
#include "app_core/localization.h"
#include "camera_test_support.h"
#include "controller_fixture.h"
#include "controllers/video_device_controller.h"
#include "helper/folders.h"
#include "imageutil/transform.h"
#include "log_capture.h"
#include "temp_folder.h"

using namespace app_test;
using camera_test::ScopedCameras;
using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;

namespace {

class CameraController : public ::testing::Test {
protected:
    void SetUp() override {
        camera_test::ensure_camera_lib();
        SKIP_WITHOUT_VARNIS();
        controller = std::make_shared<app::VideoDeviceController>(false);
        controller->image_ready_callback = [this](app::VideoDeviceController&,
                                                  const image_descriptor& f) { received(f); };
        controller->pipeline_update_callback = [](app::VideoDeviceController&) {};
        controller->snapshot.timeout = 60s; // a loaded machine may be slow to deliver
    }
    void TearDown() override {
        if (controller) {
            controller->close();
        }
        controller.reset();
    }

    TempFolder home;
    ScopedEnv home_env{"HOME", home.path().string()};
    std::shared_ptr<app::VideoDeviceController> controller;
    Received received;
};

} // namespace

TEST_F(CameraController, OpensStartsAndSnapsTheStandInCamera) {
    ScopedCameras cams("TST-C,2001,usb,bggr@640x480@30+15");
    ASSERT_TRUE(controller->open_device(L"TST-C - usb (2001)"));
    EXPECT_EQ(controller->device_id.name, L"TST-C - usb");
    EXPECT_EQ(controller->device_id.serial, L"2001");
    EXPECT_EQ(controller->source_kind, 1);

    controller->setVideoformat(controller->findBestVideoformat());
    EXPECT_EQ(controller->videoformat(), L"RGB32 (640x480)");
    EXPECT_TRUE(controller->live_filters.pipeline.active);
    // The camera source lists its rates in ascending order, and that order decides.
    EXPECT_EQ(controller->framerates(), (std::vector<float>{15.0f, 30.0f}));
    controller->setFramerate(controller->reasonable_framerate());
    EXPECT_FLOAT_EQ(controller->framerate(), 15.0f);

    controller->start();
    ASSERT_TRUE(received.wait_for(3));
    const image_descriptor snap = controller->snapImage();
    EXPECT_EQ(snap.type, image_type::RGB32);
    EXPECT_EQ(snap.width, 640u);
    EXPECT_EQ(snap.data, controller->snapshot.bytes().data());

    controller->stop();
    EXPECT_FALSE(controller->source->live_video_running());
    controller->close();
    EXPECT_FALSE(controller->isValid());
}

namespace {

// The levels below which 3 % and 97 % of the green samples lie, as the saved image shows them
// (the program's own conversion of every image type to red, green, blue, alpha).
std::pair<int, int> dark_and_bright_green(const image_descriptor& frame) {
    const auto rgba = ImageUtil::transformImage(frame, 0, false, false);
    std::vector<std::uint8_t> green;
    for (std::size_t i = 1; i < rgba->pixels.size(); i += 4) {
        green.push_back(rgba->pixels[i]);
    }
    std::sort(green.begin(), green.end());
    return {green[green.size() * 3 / 100], green[green.size() * 97 / 100]};
}

} // namespace

// The colour camera's YUV422 frames have the levels of its RGB32 frames: the camera delivers YUV
// in the full range the program converts, so dark parts are as dark and bright ones as bright
// (limited range would show 16 + 0.859 x the level).
TEST_F(CameraController, YuvFramesShowTheLevelsOfTheRgbFrames) {
    ScopedCameras cams("TST-Y,2004,usb,bggr+YUY2@320x240@30");
    ASSERT_TRUE(controller->open_device(L"TST-Y - usb (2004)"));
    std::map<image_type, std::pair<int, int>> levels;
    for (const image_type type : {image_type::RGB32, image_type::YUV422}) {
        controller->setVideoformat(type, {320, 240});
        ASSERT_EQ(controller->videoformatCurrent().type, type);
        const int before = received.count();
        controller->start();
        // The camera's white balance settles on each format's first frames.
        ASSERT_TRUE(received.wait_for(before + 20, 60s));
        const image_descriptor snap = controller->snapImage();
        ASSERT_EQ(snap.type, type);
        levels[type] = dark_and_bright_green(snap);
        controller->stop();
    }
    const auto [rgb_dark, rgb_bright] = levels[image_type::RGB32];
    const auto [yuv_dark, yuv_bright] = levels[image_type::YUV422];
    EXPECT_LT(rgb_dark, 40);
    EXPECT_GT(rgb_bright, 180);
    EXPECT_NEAR(yuv_dark, rgb_dark, 4);
    EXPECT_NEAR(yuv_bright, rgb_bright, 4);
}

namespace {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

// The mean colour of the chart's 36 % grey patch (fourth row, third column) of a 640 x 480
// frame, as a saved image shows it.
Rgb grey_patch(const image_descriptor& frame) {
    const auto rgba = ImageUtil::transformImage(frame, 0, false, false);
    Rgb sum;
    for (int y = 295; y < 315; ++y) {
        for (int x = 145; x < 165; ++x) {
            const std::uint8_t* p = &rgba->pixels[(static_cast<std::size_t>(y) * 640 + x) * 4];
            sum.r += p[0];
            sum.g += p[1];
            sum.b += p[2];
        }
    }
    return {sum.r / 400, sum.g / 400, sum.b / 400};
}

} // namespace

// Reset sets every camera property back to its default, the stream element's white-balance
// claim included: the camera applies its own gains again, and the picture must not get them a
// second time. The chart's grey stays grey, and the "Software white balance" switch shows the
// claim released.
TEST_F(CameraController, ResetPropertiesKeepsGreyGrey) {
    ScopedCameras cams("TST-W,2005,usb,bggr@640x480@30");
    ASSERT_TRUE(controller->open_device(L"TST-W - usb (2005)"));
    controller->setVideoformat(image_type::RGB32, {640, 480});
    ASSERT_EQ(controller->videoformatCurrent().type, image_type::RGB32);
    const auto claim = std::dynamic_pointer_cast<zor_imagesource::property_switch>(
        controller->source
            ->find_interface(zor_imagesource::property_item_type::ClaimBalanceWhiteSoftware,
                             zor_imagesource::property_element_type::Value,
                             zor_imagesource::property_interface_type::type_switch)
            .lock());
    ASSERT_TRUE(claim);
    controller->start();
    // The camera's white balance settles on the first frames.
    ASSERT_TRUE(received.wait_for(20, 60s));
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "after the reset" : "before the reset");
        if (reset) {
            controller->resetProperties();
            EXPECT_FALSE(claim->get_value());
            ASSERT_TRUE(received.wait_for(received.count() + 10, 60s));
        }
        const Rgb grey = grey_patch(controller->snapImage());
        EXPECT_GT(grey.g, 20.0);
        EXPECT_NEAR(grey.r, grey.g, 3.0) << grey.r << " " << grey.g << " " << grey.b;
        EXPECT_NEAR(grey.b, grey.g, 3.0) << grey.r << " " << grey.g << " " << grey.b;
    }
    controller->stop();
}

TEST_F(CameraController, TriggerModeListIsSwitchedAroundTheStart) {
    ScopedCameras cams("TST-T,2002,usb,GRAY8@320x240@30+15");
    ASSERT_TRUE(controller->open_device(L"TST-T - usb (2002)"));
    controller->set_trigger(true);
    EXPECT_TRUE(controller->triggerEnabled());
    controller->start();
    EXPECT_TRUE(controller->isRunning());
    EXPECT_TRUE(controller->triggerEnabled());
    EXPECT_FALSE(controller->noImagesInLiveMode());

    // Leaving trigger mode lets frames flow.
    controller->set_trigger(false);
    EXPECT_TRUE(controller->isRunning());
    ASSERT_TRUE(received.wait_for(received.count() + 3));
    controller->stop();
}

TEST_F(CameraController, EnabledFilterRunsOnTheLiveStream) {
    ScopedCameras cams("TST-F,2003,usb,GRAY8@320x240@30+15");
    ASSERT_TRUE(controller->open_device(L"TST-F - usb (2003)"));
    controller->setVideoformat(controller->findBestVideoformat());
    ASSERT_TRUE(controller->live_filters.pipeline.active);
    for (const auto& f : controller->live_filters.pipeline.filters) {
        if (f->name == L"Invert") {
            f->setValue(L"Enabled", true);
        }
    }
    controller->start();
    ASSERT_TRUE(received.wait_for(2));
    controller->stop();
    std::lock_guard lock(received.mutex);
    EXPECT_EQ(received.last.data, controller->live_filters.buffer().data());
}

TEST_F(CameraController, ACameraNamedWithDotsAndSlashesWritesOnlyIntoTheDataFolder) {
    ScopedCameras cams("../../x,../9,usb,GRAY8@320x240@30+15");
    const auto devices = app::VideoDeviceController::available_devices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].serial, L"");
    const std::wstring unique = devices[1].uniqueName();
    ASSERT_TRUE(controller->open_device(unique));
    controller->close();

    const auto data = application::data_path();
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
        if (entry.is_regular_file()) {
            ++files;
            EXPECT_EQ(entry.path().parent_path(), data) << entry.path();
        }
    }
    EXPECT_EQ(files, 5);
}

TEST(AvailableDevices, ImportEntryInTheCurrentLanguageThenTheCameras) {
    camera_test::ensure_camera_lib();
    ScopedCameras cams("TST-A,3001,usb,GRAY8@320x240@30+15;TST-B,3002,gige,GRAY8@320x240@30+15");
    helper::setup_directory_paths(std::filesystem::path(CALIQO_SOURCE_DIR) / "data", {});
    Localization::setLanguage(L"de-DE");
    const auto devices = app::VideoDeviceController::available_devices();
    helper::setup_directory_paths({}, {});
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].name, L"Bilddatei importieren ...");
    EXPECT_EQ(devices[0].serial, L"");
    EXPECT_EQ(devices[1].uniqueName(), L"TST-A - usb (3001)");
    EXPECT_EQ(devices[2].uniqueName(), L"TST-B - gige (3002)");
}

namespace {

// What arrived last: pixel type, size, and whether the picture has any contrast.
struct Arrivals {
    std::mutex mutex;
    std::condition_variable arrived;
    int frames = 0;
    image_type type = image_type::none;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool contrast = false;

    void operator()(const image_descriptor& frame) {
        // The bytes of the middle line spread over more than a few levels: a picture, not an
        // empty or uniform buffer.
        const std::uint8_t* line =
            frame.data + static_cast<std::size_t>(frame.height / 2) * frame.pitch;
        const auto [low, high] = std::minmax_element(line, line + frame.pitch);
        std::lock_guard lock(mutex);
        ++frames;
        type = frame.type;
        width = frame.width;
        height = frame.height;
        contrast = *high - *low > 16;
        arrived.notify_all();
    }
    bool wait_for(int n) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(20), [&] { return frames >= n; });
    }
};

// The stand-in's default cameras; what arrives is noted by `arrivals`.
class DefaultCamera : public CameraController {
protected:
    void SetUp() override {
        CameraController::SetUp();
        if (controller) {
            controller->image_ready_callback = [this](app::VideoDeviceController&,
                                                      const image_descriptor& f) { arrivals(f); };
        }
    }

    // Selects the format, streams until two frames of it arrived, stops.
    void stream(image_type type, zorgx::Vec2<int> size) {
        const std::string name = zor_imagesource::image_type_name(type);
        controller->setVideoformat(type, size);
        controller->setFramerate(controller->reasonable_framerate());
        ASSERT_EQ(controller->videoformatCurrent().type, type) << name;
        const int before = [&] {
            std::lock_guard lock(arrivals.mutex);
            return arrivals.frames;
        }();
        controller->start();
        const bool arrived = arrivals.wait_for(before + 2);
        controller->stop();
        ASSERT_TRUE(arrived) << name << " delivers no frames";
        std::lock_guard lock(arrivals.mutex);
        EXPECT_EQ(arrivals.type, type) << name;
        EXPECT_EQ(arrivals.width, static_cast<std::uint32_t>(size.x)) << name;
        EXPECT_EQ(arrivals.height, static_cast<std::uint32_t>(size.y)) << name;
        EXPECT_TRUE(arrivals.contrast) << name << " delivers a blank picture";
    }

    ScopedEnv default_cameras{"OVIX_SIM_CAMERAS", std::nullopt};
    Arrivals arrivals;
};

class EveryDefaultCamera : public DefaultCamera,
                           public ::testing::WithParamInterface<const wchar_t*> {};

} // namespace

// Every pixel format the Pixel format menu offers streams at its first resolution, in the order
// of the menu, each chosen after the one before as a user does.
TEST_P(EveryDefaultCamera, StreamsEveryOfferedPixelFormat) {
    ASSERT_TRUE(controller->open_device(GetParam()));
    const auto types = controller->pixelformats();
    ASSERT_FALSE(types.empty());
    for (const image_type type : types) {
        const auto sizes = controller->resolutions(type);
        ASSERT_FALSE(sizes.empty());
        stream(type, sizes.front());
    }
}

INSTANTIATE_TEST_SUITE_P(Cameras, EveryDefaultCamera,
                         ::testing::Values(L"OVX-Z2000C - usb (47110001)",
                                           L"OVX-M1300 - gige (47110002)"),
                         [](const auto& info) {
                             return std::wstring(info.param).find(L"Z2000C") != std::wstring::npos
                                        ? std::string("Colour")
                                        : std::string("Mono");
                         });

// The mono camera in 16 bit, binned and skipped: binning keeps MONO16 at half the size; skipping
// has only 8 bit, so the camera changes to MONO8 rather than to no format at all.
TEST_F(DefaultCamera, MonoCameraBinsAndSkipsFromSixteenBit) {
    ASSERT_TRUE(controller->open_device(L"OVX-M1300 - gige (47110002)"));
    EXPECT_EQ(controller->pixelformats(),
              (std::vector<image_type>{image_type::MONO8, image_type::MONO16}));
    EXPECT_TRUE(controller->isBinningSkippingAvailable());
    EXPECT_EQ(controller->BinningSkippingValues(),
              (std::vector<std::string>{"Binning Disabled", "Skipping 2x", "Binning 2x"}));

    stream(image_type::MONO16, {1440, 1080});
    controller->setBinningSkippingValue("Binning 2x");
    EXPECT_EQ(controller->BinningSkippingValue(), "Binning 2x");
    EXPECT_EQ(controller->videoformat(), L"MONO16 (720x540)");
    stream(image_type::MONO16, {720, 540});

    controller->setBinningSkippingValue("Skipping 2x");
    EXPECT_EQ(controller->BinningSkippingValue(), "Skipping 2x");
    EXPECT_EQ(controller->videoformat(), L"MONO8 (720x540)");
    EXPECT_TRUE(controller->isValid());
    stream(image_type::MONO8, {720, 540});

    controller->setBinningSkippingValue("Binning Disabled");
    EXPECT_EQ(controller->videoformat(), L"MONO8 (1440x1080)");
}
