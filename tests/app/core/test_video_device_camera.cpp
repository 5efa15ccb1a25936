// The device controller over the camera source and the camera-stack stand-in: open, start,
// snap, trigger mode, filters on the stream, and files named by a camera's own name.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/core/application_paths.h"
#include "app/core/localization.h"
#include "app/core/video_device_controller.h"
#include "camera_test_support.h"
#include "controller_fixture.h"
#include "helper/folders.h"
#include "log_capture.h"
#include "temp_folder.h"

using namespace app_test;
using camera_test::ScopedCameras;
using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;

namespace {

// SetUp loads the camera library and may skip before the controller exists. Every frame passed to
// image_ready_callback goes to received, which the tests wait on.
class CameraController : public ::testing::Test {
protected:
    void SetUp() override {
        camera_test::ensure_camera_lib();
        SKIP_WITHOUT_VARNIS();
        controller = std::make_shared<app::VideoDeviceController>(false);
        controller->image_ready_callback = [this](app::VideoDeviceController&,
                                                  const image_descriptor& f) { received(f); };
        controller->pipeline_update_callback = [](app::VideoDeviceController&) {};
    }
    // The null check covers a SetUp that skipped before creating the controller; close comes
    // before the last reference is dropped.
    void TearDown() override {
        if (controller) {
            controller->close();
        }
        controller.reset();
    }

    // home is declared before home_env, so HOME points at the temporary folder only while it
    // exists and is restored before the folder goes away.
    TempFolder home;
    ScopedEnv home_env{"HOME", home.path().string()};
    std::shared_ptr<app::VideoDeviceController> controller;
    Received received;
};

} // namespace

// The spec gives name TST-C, serial 2001, transport usb, a bggr format at 640x480 and rates 30 and
// 15; the unique name to open is "name - transport (serial)".
TEST_F(CameraController, OpensStartsAndSnapsTheStandInCamera) {
    ScopedCameras cams("TST-C,2001,usb,bggr@640x480@30+15");
    ASSERT_TRUE(controller->open_device(L"TST-C - usb (2001)"));
    EXPECT_EQ(controller->device_id.name, L"TST-C - usb");
    EXPECT_EQ(controller->device_id.serial, L"2001");
    EXPECT_EQ(controller->source_kind, 1);

    // For this Bayer source the best format is expected to be RGB32 at 640x480, and setting it
    // turns the pipeline on.
    controller->setVideoformat(controller->findBestVideoformat());
    EXPECT_EQ(controller->videoformat(), L"RGB32 (640x480)");
    EXPECT_TRUE(controller->pipeline.active);
    // The camera source lists its rates in ascending order, and that order decides.
    EXPECT_EQ(controller->framerates(), (std::vector<float>{15.0f, 30.0f}));
    // From the ascending list {15, 30}, reasonable_framerate picks 15.
    controller->setFramerate(controller->reasonable_framerate());
    EXPECT_FLOAT_EQ(controller->framerate(), 15.0f);

    controller->start();
    ASSERT_TRUE(received.wait_for(3));
    const image_descriptor snap = controller->snapImage();
    EXPECT_EQ(snap.type, image_type::RGB32);
    EXPECT_EQ(snap.width, 640u);
    // The snapped image points into the controller's snap_buffer instead of owning its pixels.
    EXPECT_EQ(snap.data, controller->snap_buffer.data());

    controller->stop();
    EXPECT_FALSE(controller->source->live_video_running());
    controller->close();
    EXPECT_FALSE(controller->isValid());
}

// With trigger mode on, the camera runs but frames are not expected to flow freely. Switching it
// off while running lets at least three more frames arrive than had arrived before.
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

// Enabling the Invert filter puts it in the live path, which the test checks by the last received
// frame pointing into filter_buffer.
TEST_F(CameraController, EnabledFilterRunsOnTheLiveStream) {
    ScopedCameras cams("TST-F,2003,usb,GRAY8@320x240@30+15");
    ASSERT_TRUE(controller->open_device(L"TST-F - usb (2003)"));
    controller->setVideoformat(controller->findBestVideoformat());
    ASSERT_TRUE(controller->pipeline.active);
    for (const auto& f : controller->pipeline.filters) {
        if (f->name == L"Invert") {
            f->setValue(L"Enabled", true);
        }
    }
    controller->start();
    ASSERT_TRUE(received.wait_for(2));
    controller->stop();
    // last is written from the streaming thread, so it is read under received's mutex.
    std::lock_guard lock(received.mutex);
    EXPECT_EQ(received.last.data, controller->filter_buffer.data());
}

// The device list holds two entries: index 0 has an empty serial and index 1 is the camera named
// "../../x" with serial "../9". Opening and closing it must leave exactly five regular files under
// HOME, each directly in data_path() and none in folders built from the name.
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

// The import entry comes first, in the current language, followed by the cameras in their listed
// order.
TEST(AvailableDevices, ImportEntryInTheCurrentLanguageThenTheCameras) {
    camera_test::ensure_camera_lib();
    ScopedCameras cams("TST-A,3001,usb,GRAY8@320x240@30+15;TST-B,3002,gige,GRAY8@320x240@30+15");
    helper::setup_directory_paths(std::filesystem::path(CALIQO_SOURCE_DIR) / "data", {});
    Localization::setLanguage(L"de-DE");
    const auto devices = app::VideoDeviceController::available_devices();
    // The paths are reset before the assertions, so a failing ASSERT cannot leave them set for
    // later tests.
    helper::setup_directory_paths({}, {});
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].name, L"Bilddatei importieren ...");
    EXPECT_EQ(devices[0].serial, L"");
    EXPECT_EQ(devices[1].uniqueName(), L"TST-A - usb (3001)");
    EXPECT_EQ(devices[2].uniqueName(), L"TST-B - gige (3002)");
}
