// Real recordings of the simulated camera through the model and the recording plug-in, read back
// with ffprobe and ffmpeg: codec, size (also of a view turned by 90 degrees), frame count, frame
// rate, and another plug-in's overlay burned into the picture.

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/main_model.h"
#include "app/plugin_context.h"
#include "app/plugin_manager.h"
#include "app/plugins/recording/plugin_avi.h"
#include "camera_test_support.h"
#include "controllers/live_view_controller.h"
#include "fake_live_view.h"
#include "recording_fakes.h"
#include "temp_folder.h"
#include "video_probe.h"

namespace {

using zor_imagesource::DeviceID;

// Another plug-in's overlay: a green square at (16, 16), 48 pixels wide, on every image.
class SquareOverlay : public app::Plugin::PluginBase {
public:
    // Built with a null plug-in context; only renderOverlay does anything.
    SquareOverlay() : PluginBase(nullptr) {}
    void onLoad() override {}
    void onClose() override {}
    // Draws nothing when it is given no graphics; otherwise a green 48-pixel square from (16, 16),
    // so the pixel (40, 40) checked at the end lies inside it.
    void renderOverlay(app::ILiveView*, DeviceID, zorgx::Graphics* graphics) override {
        if (!graphics) {
            return;
        }
        graphics->setColor(0.0f, 255.0f, 0.0f);
        graphics->drawRectangle(16, 16, 48, 48);
    }
};

// codec is the name given to the plug-in, rotation the live view's turn, expectedCodec the name
// ffprobe reports, and width and height the expected frame size; a 90-degree turn swaps 640x480 to
// 480x640.
struct Case {
    const char* codec;
    float rotation;
    const char* expectedCodec;
    int width, height;
};

class RecordingCamera : public ::testing::TestWithParam<Case> {};

TEST_P(RecordingCamera, RecordsTheSimulatedCamera) {
    const Case c = GetParam();
    camera_test::ensure_camera_lib();
    SKIP_WITHOUT_VARNIS();
    camera_test::ScopedCameras cams("TST-V,5001,usb,bggr@640x480@30");
    TempFolder home;
    // HOME points at the temporary folder, which is where video.mp4 is looked for after the
    // capture; XDG_CONFIG_HOME is unset.
    ScopedEnv homeEnv("HOME", home.path().string());
    ScopedEnv configEnv("XDG_CONFIG_HOME", std::nullopt);
    application::set_context(std::make_shared<recording_test::MemoryApplicationContext>());

    auto model = std::make_shared<app::MainModel>();
    auto window = std::make_shared<recording_test::QuestionWindow>();
    std::map<DeviceID, std::shared_ptr<app::LiveViewController>> liveViews;
    // The plug-in context finds a device's live view through this lookup: the controller made in
    // device_opened, or nullptr for an unknown ID.
    app::ApplicationPluginContext context(
        model, window, [&](const DeviceID& id) -> std::shared_ptr<app::LiveViewController> {
            const auto found = liveViews.find(id);
            return found == liveViews.end() ? nullptr : found->second;
        });
    auto plugin = std::make_shared<app::PluginAvi>(&context);
    app::PluginManager::addPlugin(std::make_shared<SquareOverlay>());
    app::PluginManager::addPlugin(plugin);
    app::PluginManager::onLoad();

    // Counts frames handed to the plug-ins; it is atomic because the model's frame callback raises
    // it while the test thread reads it.
    std::atomic<int> handed{0};
    model->frame_ready += [&](app::IViewBase*, app::VideoDeviceController* device,
                              zor_imagesource::image_descriptor frame) {
        app::PluginManager::deviceImageReady(device->device_id, frame);
        ++handed;
    };
    // Each opened device gets an 800x600 fake live view turned by the case's rotation, created
    // before the plug-ins hear of the device.
    model->device_opened += [&](app::IViewBase*, app::MainModel::Device device) {
        liveViews[device->device_id] = std::make_shared<app::LiveViewController>(
            std::make_shared<app_test::FakeLiveView>(800.0f, 600.0f));
        liveViews[device->device_id]->setRotation(c.rotation);
        app::PluginManager::deviceOpened(device->device_id);
    };

    ASSERT_TRUE(model->open_device(L"TST-V - usb (5001)", true));
    plugin->setCodec(helper::utf8_to_wstring(c.codec));
    plugin->startCapture();
    model->start();
    // Waits at most 1000 × 10 ms = 10 s for 8 more frames than had already arrived.
    const int wanted = handed + 8;
    for (int i = 0; i < 1000 && handed < wanted; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The count is read only after the model stops, so it equals the frames the recording plug-in
    // received and can be compared exactly with the file's frame count.
    model->stop(); // no frame is in flight afterwards
    const int recorded = handed;
    plugin->stopCapture();
    const std::filesystem::path video = home.path() / "video.mp4";

    model->close();
    app::PluginManager::onClose();
    application::set_context(nullptr);

    ASSERT_GE(recorded, 8);
    ASSERT_TRUE(std::filesystem::exists(video));
    const VideoProbe probe = probeVideo(video);
    EXPECT_EQ(probe.codec, c.expectedCodec);
    EXPECT_EQ(probe.width, c.width);
    EXPECT_EQ(probe.height, c.height);
    EXPECT_EQ(probe.frames, recorded);
    EXPECT_EQ(probe.frameRate, "30/1");

    // The overlay was burned into the frames: green inside the square.
    const std::vector<std::uint8_t> rgb = decodeFrameRgb(video, recorded - 1);
    ASSERT_EQ(rgb.size(), static_cast<std::size_t>(c.width) * c.height * 3);
    // Index of the RGB pixel at (40, 40): for a 640-wide frame, (40 × 640 + 40) × 3 = 76920.
    const std::uint8_t* centre = &rgb[(static_cast<std::size_t>(40) * c.width + 40) * 3];
    // The bounds are loose because the encoding is lossy.
    EXPECT_LT(centre[0], 70);
    EXPECT_GT(centre[1], 180);
    EXPECT_LT(centre[2], 70);
}

INSTANTIATE_TEST_SUITE_P(Codecs, RecordingCamera,
                         ::testing::Values(Case{"H264", 0.0f, "h264", 640, 480},
                                           Case{"H265", 0.0f, "hevc", 640, 480},
                                           Case{"H264", 90.0f, "h264", 480, 640}),
                         [](const auto& info) {
                             // The test names become H264, H265 and H264_Turned.
                             return std::string(info.param.codec) +
                                    (info.param.rotation == 0.0f ? "" : "_Turned");
                         });

} // namespace
