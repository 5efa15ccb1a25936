// Snapping and saving images the way the user sees them, and the images of a running sequence.

#include <gtest/gtest.h>

#include <future>
#include <ostream>

#include "app/plugin_manager.h"
#include "app_core/application_context.h"
#include "fake_application_context.h"
#include "helper/folders.h"
#include "imageutil/transform.h"
#include "model_fixture.h"
#include "zorgx/image_file.h"

using namespace app_test;
using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;
namespace fs = std::filesystem;

namespace {

// Draws a red 2x2 square at the top-left corner of every overlay and notes the calls.
struct SquarePlugin : app::Plugin::PluginBase {
    // The null passed to PluginBase is all this plugin needs, as onLoad and onClose do nothing and
    // the tests only call renderOverlay through the model.
    SquarePlugin() : PluginBase(nullptr) {}
    void onLoad() override {}
    void onClose() override {}
    // Records which view and which device name it was drawn for, then paints a red rectangle from
    // (0, 0) to (2, 2); EveryPluginOverlayIsBurnedInWithoutAView reads red at pixels (0, 0) and
    // (1, 1) but not at (5, 3).
    void renderOverlay(app::ILiveView* view, zor_imagesource::DeviceID id,
                       zorgx::Graphics* g) override {
        calls.push_back({view, id.uniqueName()});
        g->setColor(zorgx::Color{255, 0, 0, 255});
        g->drawRectangle(0.0f, 0.0f, 2.0f, 2.0f);
    }
    // One entry per renderOverlay call; a saved image with overlays adds exactly one, with a null
    // view when no live view is involved.
    std::vector<std::pair<app::ILiveView*, std::wstring>> calls;
};

// A 6x4 RGB32 frame with a distinct value in every pixel.
struct TestFrame {
    // Byte i holds (i * 7 + 3) cut to 8 bits, so byte 0 is 3, byte 1 is 10 and byte 40 is 283 -
    // 256 = 27; as 7 and 256 share no factor, all 96 values differ, which lets any turn or flip
    // show in the bytes.
    TestFrame() {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
        }
        // Width 6, height 4 and a row stride of 24 bytes (6 pixels of 4 bytes); d points into this
        // object's own bytes, so a copied TestFrame would still point at the original's array.
        d = {image_type::RGB32, 6, 4, 24, false, bytes.data()};
    }
    // 6 x 4 pixels x 4 bytes = 96 bytes.
    std::array<std::uint8_t, 6 * 4 * 4> bytes{};
    image_descriptor d;
};

// Adds to ModelTest an installed fake application context and a record of every failure the model
// reports for an image write.
class ImagesTest : public ModelTest {
protected:
    // The context must be set before a test runs, since
    // WithoutAnApplicationContextTheImageIsSavedWithoutOverlays shows that without one no overlay
    // is drawn; failures are appended under a lock because the report may come from the thread
    // that writes the images.
    void SetUp() override {
        ModelTest::SetUp();
        application::set_context(context);
        model->failed_to_save_image +=
            [this](app::IViewBase*, const app::ImageSaveFailure& failure) {
                std::lock_guard lock(failures_mutex);
                failures.push_back(failure);
            };
    }
    // Clearing the context and closing the plugins after the model is torn down keeps a plugin
    // added by one test out of the next.
    void TearDown() override {
        ModelTest::TearDown();
        application::set_context(nullptr);
        app::PluginManager::onClose();
    }
    // Waits for the worker by replacing the model (its destruction writes what is queued).
    void finish_writing() { model.reset(); }

    std::shared_ptr<FakeApplicationContext> context = std::make_shared<FakeApplicationContext>();
    std::mutex failures_mutex;
    std::vector<app::ImageSaveFailure> failures;
};

} // namespace

// Zoom 2 does not change the saved size, and a rotation of 90.9 is compared against a transform of
// exactly 90 degrees; the 6x4 frame turned a quarter comes back as 4x6.
TEST_F(ImagesTest, SavedImagesAreTurnedAndFlippedLikeTheView) {
    TestFrame frame;
    app::live_view_transform view{2.0f, 90.9f, true, true};
    const fs::path file = home.path() / "snap.png";
    model->save_image(frame.d, view, {L"A", L""}, file, 100);
    finish_writing();
    const auto expected = ImageUtil::transformImage(frame.d, 90, true, true);
    const auto decoded = zorgx::decode_image_file_bgra(file);
    ASSERT_EQ(decoded.width, 4);
    ASSERT_EQ(decoded.height, 6);
    // The decoded file is BGRA while the expected image keeps the frame's byte order, so the first
    // and third bytes of each of the 24 pixels are compared crosswise.
    for (std::size_t i = 0; i < 4 * 6; ++i) {
        ASSERT_EQ(decoded.pixels[i * 4 + 2], expected->pixels[i * 4 + 0]) << i;
        ASSERT_EQ(decoded.pixels[i * 4 + 0], expected->pixels[i * 4 + 2]) << i;
    }
    // The save drew through exactly one surface of the fake context.
    EXPECT_EQ(context->surfaces, 1);
    EXPECT_FALSE(context->last_blue_first);
}

TEST_F(ImagesTest, TheFlipsReachTheTransformVerticalFirst) {
    TestFrame frame;
    app::live_view_transform vertical_only{1.0f, 0.0f, true, false};
    model->save_image(frame.d, vertical_only, {L"A", L""}, home.path() / "v.png", 100);
    finish_writing();
    const auto expected = ImageUtil::transformImage(frame.d, 0, true, false);
    const auto decoded = zorgx::decode_image_file_bgra(home.path() / "v.png");
    ASSERT_EQ(decoded.width, 6);
    // Byte 1 is the green byte of the first pixel and 4 * 6 * 3 + 1 = 73 that of the first pixel
    // of row 3, the last row, so a vertical flip moves both.
    EXPECT_EQ(decoded.pixels[1], expected->pixels[1]);
    EXPECT_EQ(decoded.pixels[4 * 6 * 3 + 1], expected->pixels[4 * 6 * 3 + 1]);
    // Guards the fixture: if the flip left byte 1 alone, the equalities above would prove nothing.
    EXPECT_NE(expected->pixels[1], frame.bytes[1]) << "the fixture must show a flip";
}

TEST_F(ImagesTest, EveryPluginOverlayIsBurnedInWithoutAView) {
    auto plugin = std::make_shared<SquarePlugin>();
    app::PluginManager::addPlugin(plugin);
    TestFrame frame;
    app::live_view_transform view;
    // The device name {L"Cam", L"5"} reaches the plugin as "Cam (5)".
    model->save_image(frame.d, view, {L"Cam", L"5"}, home.path() / "o.bmp", 100);
    finish_writing();
    ASSERT_EQ(plugin->calls.size(), 1u);
    EXPECT_EQ(plugin->calls[0].first, nullptr);
    EXPECT_EQ(plugin->calls[0].second, L"Cam (5)");
    const auto decoded = zorgx::decode_image_file_bgra(home.path() / "o.bmp");
    ASSERT_EQ(decoded.width, 6);
    // In BGRA byte 2 is red and byte 0 blue; (1, 1) is 24 + 4 + 2 = 30 and (5, 3) is 3 * 24 + 5 *
    // 4 + 2 = 94, outside the 2x2 square.
    EXPECT_EQ(decoded.pixels[2], 255); // red at (0, 0)
    EXPECT_EQ(decoded.pixels[0], 0);
    EXPECT_EQ(decoded.pixels[4 * 6 + 4 + 2], 255);         // and at (1, 1)
    EXPECT_NE(decoded.pixels[4 * 6 * 3 + 4 * 5 + 2], 255); // not at (5, 3)
}

TEST_F(ImagesTest, WithoutAnApplicationContextTheImageIsSavedWithoutOverlays) {
    // Clears the context SetUp installed; the plugin is then never called but the file is still
    // written.
    application::set_context(nullptr);
    auto plugin = std::make_shared<SquarePlugin>();
    app::PluginManager::addPlugin(plugin);
    TestFrame frame;
    app::live_view_transform view;
    model->save_image(frame.d, view, {L"Cam", L""}, home.path() / "plain.png", 100);
    finish_writing();
    EXPECT_TRUE(plugin->calls.empty());
    EXPECT_TRUE(fs::exists(home.path() / "plain.png"));
}

TEST_F(ImagesTest, AFrameWithoutTypeCannotBeSaved) {
    app::live_view_transform view;
    // A default descriptor has no image type, and save_image throws at once instead of queueing
    // the frame.
    EXPECT_THROW(
        model->save_image(image_descriptor{}, view, {L"A", L""}, home.path() / "x.png", 100),
        std::runtime_error);
}

TEST_F(ImagesTest, AFailedWriteIsReportedThroughTheModel) {
    TestFrame frame;
    app::live_view_transform view;
    // The folder does not exist, so the write fails on the worker and only the failure event tells
    // of it.
    const fs::path file = home.path() / "no" / "such" / "folder.png";
    model->save_image(frame.d, view, {L"A", L""}, file, 100);
    finish_writing();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].path, file);
    // The reason is the text of the operating system's error.
    EXPECT_EQ(failures[0].reason, "No such file or directory");
    EXPECT_EQ(failures[0].sequence_run, 0u) << "a single image belongs to no sequence";
}

TEST_F(ImagesTest, SnapReturnsTheNextFrameOfTheSelectedDevice) {
    model->open_device(L"A", false);
    model->start();
    const auto snap = model->snap_image();
    ASSERT_NE(snap.data, nullptr);
    EXPECT_EQ(snap.width, 64u);
}

// The JPG quality 7 and the 270 degree turn with a horizontal flip must both reach the written
// file; it is compared byte for byte with one written directly.
TEST_F(ImagesTest, SequenceImagesUseTheViewTransformAndTheSequenceQuality) {
    model->open_device(L"A", false);
    auto device = model->device();
    auto instance = model->selected;
    auto settings = instance->sequence.getData();
    settings.targetDirectory = home.path().wstring();
    settings.imageFiletype = L"JPG";
    settings.jpgQuality = 7;
    instance->sequence.setData(settings);
    device->view_transform = {1.0f, 270.0f, false, true};
    // Drops the log of opening the device, so only the events of the snap are checked below.
    take_log();

    std::vector<std::string> announced;
    model->saved_to_sequence += [&](app::IViewBase*, app::VideoDeviceController& d, fs::path path) {
        EXPECT_EQ(&d, device.get());
        announced.push_back(path.filename().string());
    };
    // A snap takes the next frame only, which is why the sequence reports itself stopped after the
    // one frame delivered.
    instance->sequence.snap();
    TestFrame frame;
    // The frame is handled only while the device counts as running.
    device->running = true;
    sources[L"A"]->deliver(frame.d);
    device->running = false;
    EXPECT_EQ(take_log(), (std::vector<std::string>{"sequence stopped A"}));
    finish_writing();
    // Announced by the image-save thread once the file is written.
    EXPECT_EQ(announced, (std::vector<std::string>{"Image_0.jpg"}));

    // The same frame written with quality 7 after the same turn and flip.
    const auto expected_image = ImageUtil::transformImage(frame.d, 270, false, true);
    // Encoding the expected image with the same quality through the same writer gives the bytes
    // Image_0.jpg must have.
    app::save_image_thread::write_image(*expected_image, home.path() / "expected.jpg", 7);
    EXPECT_EQ(helper::load_text_file(home.path() / "Image_0.jpg"),
              helper::load_text_file(home.path() / "expected.jpg"));
}

// A one-image snap and a timed run, each into a folder that takes the images and into one that
// is gone by the time they are written.
struct AnnouncementCase {
    // Used for the printed parameter and as the test's name suffix, so it must be a valid test
    // name.
    const char* name;
    bool timed;
    bool writable;
};

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const AnnouncementCase& c, std::ostream* os) {
    *os << c.name;
}

class SequenceAnnouncementTest : public ImagesTest,
                                 public ::testing::WithParamInterface<AnnouncementCase> {};

// Checks that saved_to_sequence fires only for files that exist, and that a write which fails is
// reported as a failure tagged with the run instead.
TEST_P(SequenceAnnouncementTest, AnImageIsAnnouncedOnlyOnceItIsWritten) {
    const AnnouncementCase c = GetParam();
    model->open_device(L"A", false);
    auto device = model->device();
    auto& sequence = model->selected->sequence;
    const fs::path folder = home.path() / "images";
    fs::create_directories(folder);
    auto settings = sequence.getData();
    settings.targetDirectory = folder.wstring();
    settings.intervallSeconds = 0;
    settings.endAfterFramesEnabled = true;
    // A timed run stops after two frames; a snap takes one.
    settings.endFrames = 2;
    sequence.setData(settings);
    std::mutex announced_mutex;
    std::vector<fs::path> announced;
    model->saved_to_sequence += [&](app::IViewBase*, app::VideoDeviceController&, fs::path path) {
        EXPECT_TRUE(fs::exists(path)) << "announced before it was written";
        std::lock_guard lock(announced_mutex);
        announced.push_back(path);
    };
    if (c.timed) {
        sequence.startImageSequence();
    } else {
        sequence.snap();
    }
    if (!c.writable) {
        fs::remove_all(folder); // after the start, which checks the folder
    }
    TestFrame frame;
    device->running = true;
    // Two frames are enough for either run: the snap ignores the second.
    for (int i = 0; i < 2; ++i) {
        sources[L"A"]->deliver(frame.d);
    }
    device->running = false;
    // Read before finish_writing, which destroys the model that owns the sequence behind this
    // reference.
    const std::uint64_t run = sequence.run;
    finish_writing();
    // Two images for the timed run, one for the snap; in the missing-folder cases the same count
    // turns up as failures.
    const std::size_t images = c.timed ? 2u : 1u;
    EXPECT_EQ(announced.size(), c.writable ? images : 0u) << "a failed image is never announced";
    EXPECT_EQ(failures.size(), c.writable ? 0u : images) << "the failure is reported instead";
    // Each failure names the run it belongs to, so the run can be told once.
    for (const app::ImageSaveFailure& failure : failures) {
        // A non-zero run separates these from a single saved image, whose run is 0.
        EXPECT_NE(failure.sequence_run, 0u);
        EXPECT_EQ(failure.sequence_run, run);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SnapAndTimer, SequenceAnnouncementTest,
    ::testing::Values(AnnouncementCase{"Snap", false, true},
                      AnnouncementCase{"SnapIntoAMissingFolder", false, false},
                      AnnouncementCase{"Timed", true, true},
                      AnnouncementCase{"TimedIntoAMissingFolder", true, false}),
    [](const ::testing::TestParamInfo<AnnouncementCase>& info) { return info.param.name; });

// At interval 0 the sequence takes frames straight from the live stream; the wait is bounded at
// 500 x 10 ms = 5 s.
TEST_F(ImagesTest, ASequenceRunsOnTheLiveStreamAtIntervalZero) {
    model->open_device(L"A", false);
    auto settings = model->selected->sequence.getData();
    settings.targetDirectory = home.path().wstring();
    settings.intervallSeconds = 0;
    settings.endAfterFramesEnabled = true;
    settings.endFrames = 5;
    model->selected->sequence.setData(settings);
    model->selected->sequence.startImageSequence();
    model->start();
    for (int i = 0; i < 500 && model->selected->sequence.imageSequenceISRunning(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(model->selected->sequence.imageSequenceISRunning());
    finish_writing();
    // With no file type set the images come out as BMP, numbered from 0; the sixth name must not
    // exist, as the run ends after 5.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(fs::exists(home.path() / ("Image_" + std::to_string(i) + ".bmp"))) << i;
    }
    EXPECT_FALSE(fs::exists(home.path() / "Image_5.bmp"));
}
