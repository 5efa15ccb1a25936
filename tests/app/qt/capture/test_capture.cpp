// The main window with its controller and the model over the camera-stack stand-in: a snap of a
// rotated, flipped view is saved as the view shows it, and a sequence run writes its images.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <vector>

#include <QImage>
#include <QOpenGLWidget>

#include "app/main_model.h"
#include "app/main_view_controller.h"
#include "app/qt/QtMainView.h"
#include "app_core/live_view.h"
#include "app_core/localization.h"
#include "app_core/menu_button.h"
#include "app_core/sequence_settings_view.h"
#include "app_core/sequence_timer_view.h"
#include "camera_test_support.h"
#include "capture_fixture.h"
#include "controllers/live_view_controller.h"
#include "controllers/video_device_controller.h"
#include "qt_test_support.h"

namespace fs = std::filesystem;

namespace {

// Counts every entry directly inside the folder, files and subfolders alike, without descending; a
// folder that does not exist counts as zero, so the sequence test can poll it before anything is
// written.
std::size_t files_in(const fs::path& folder) {
    std::size_t count = 0;
    if (fs::exists(folder)) {
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) {
            ++count;
        }
    }
    return count;
}

// Mean grey of the 5x5 block around the pixel.
double grey(const QImage& image, int x, int y) {
    double sum = 0;
    int n = 0;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            // Points past the image are clamped to the nearest edge pixel, so n always ends at 25
            // and a block at a corner repeats border values: at (0,0) the offsets -2 and -1 both
            // read row and column 0.
            const int px = std::clamp(x + dx, 0, image.width() - 1);
            const int py = std::clamp(y + dy, 0, image.height() - 1);
            sum += qGray(image.pixel(px, py));
            ++n;
        }
    }
    return sum / n;
}

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        camera_test::ensure_camera_lib();
        SKIP_WITHOUT_VARNIS();
        window = std::make_shared<app::QtMainView>(40, 40, 1280, 800);
        model = std::make_shared<app::MainModel>();
        controller = std::make_unique<app::MainViewController>(window, model);
        model->frame_ready += [this](app::IViewBase*, app::VideoDeviceController*,
                                     zor_imagesource::image_descriptor) { ++frames; };
        window->show();
        ASSERT_TRUE(app_test::processEventsUntil([&] { return window->isVisible(); }, 5000));
        // The name is the one the list in cameras describes: model TST-S, serial 3301, on usb.
        ASSERT_TRUE(model->open_device(L"TST-S - usb (3301)", true));
        model->start();
        ASSERT_TRUE(app_test::processEventsUntil([&] { return frames > 5; }, 120000));
        live = controller->selected_live_view_controller;
        ASSERT_TRUE(live);
    }
    void TearDown() override {
        // The window is closed while the controller and model still exist, and settle runs what
        // that close leaves queued before the pointers are released, live view first and model
        // last.
        if (window) {
            window->close(); // saves, closes the model and the plug-ins
        }
        app_test::settle();
        live.reset();
        controller.reset();
        window.reset();
        model.reset();
    }

    // The camera's ribbon button that pauses and resumes it.
    app::IMenuButton* startStop() {
        // Asking for an existing tab, group and item returns the button already there, as the main
        // window tests show, so with the localized texts the ribbon was built from this finds the
        // Pause button instead of adding one.
        return window->addMenuButton(Localization::getString("Menu/Tab/Device"),
                                     Localization::getString("Menu/Group/DeviceSettings"),
                                     Localization::getString("Menu/Items/Pause"));
    }

    camera_test::ScopedCameras cameras{"TST-S,3301,usb,GRAY8@320x240@30"};
    std::shared_ptr<app::QtMainView> window;
    std::shared_ptr<app::MainModel> model;
    std::unique_ptr<app::MainViewController> controller;
    std::shared_ptr<app::LiveViewController> live;
    std::atomic<int> frames{0};
};

} // namespace

TEST_F(CaptureTest, ASnapOfARotatedFlippedViewIsSavedAsTheViewShowsIt) {
    window->onRotateRight(window.get());
    window->onFlipHorizontal(window.get());
    EXPECT_EQ(live->rotationValue(), 90.0f);
    EXPECT_TRUE(live->horizontalFlipValue());
    // Paused through the ribbon, so that the view and the snap hold the same picture.
    app::IMenuButton* pause = startStop();
    ASSERT_TRUE(pause);
    pause->onClick(pause);
    ASSERT_TRUE(model->device()->isPause());
    // Zoom fit, then wait until the shown zoom has reached the target so the grabbed framebuffer
    // is not caught mid-change; the further 300 ms lets the last paint land.
    window->onZoomFit(window.get());
    ASSERT_TRUE(app_test::processEventsUntil(
        [&] { return live->shownZoomValue() == live->zoomValue(); }, 10000));
    app_test::processEventsFor(300);

    const fs::path file = fs::path(std::getenv("HOME")) / "snap.png";
    // The snap is written to the file named on the test context, here snap.png in the temporary
    // home folder.
    capture_test::context()->nextFile = file.wstring();
    window->onSnapImage(window.get());
    ASSERT_TRUE(app_test::processEventsUntil(
        [&] { return fs::exists(file) && !model->image_saver.is_busy(); }, 60000));
    const QImage saved(QString::fromStdString(file.string()));
    ASSERT_FALSE(saved.isNull());
    // The camera gives 320x240, so a quarter turn makes the saved image 240 wide and 320 tall.
    EXPECT_EQ(saved.width(), 240); // turned by 90 degrees
    EXPECT_EQ(saved.height(), 320);

    auto* widget = dynamic_cast<QOpenGLWidget*>(live->view().get());
    ASSERT_TRUE(widget);
    const QImage shown = widget->grabFramebuffer();
    // Maps the view's display coordinates, the ones displaySize gives, onto pixels of the grabbed
    // framebuffer; the division is in floating point.
    const double scale = shown.width() / live->view()->displaySize().x;
    // Grey levels on a grid of image points: the saved file against the view, and against the
    // file mirrored back (what a snap that lost the flip would give).
    std::vector<double> same, mirrored;
    // An 11 by 15 grid of 165 points with the edges left out: x = gx*240/12 runs 20..220 and y =
    // gy*320/16 runs 20..300.
    for (int gy = 1; gy < 16; ++gy) {
        for (int gx = 1; gx < 12; ++gx) {
            const int x = gx * saved.width() / 12;
            const int y = gy * saved.height() / 16;
            // Adding 0.5 aims at the centre of the data pixel.
            const auto at = live->WindowPointFromDataPoint(
                {static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
            const double view =
                grey(shown, static_cast<int>(at.x * scale), static_cast<int>(at.y * scale));
            same.push_back(std::abs(grey(saved, x, y) - view));
            // The mirrored sample reads the same row from the other side, e.g. x = 20 against
            // column 219.
            mirrored.push_back(std::abs(grey(saved, saved.width() - 1 - x, y) - view));
        }
    }
    // Takes the vector by value so nth_element reorders only its copy; of 165 values, index 82 is
    // the middle one, so a few points that differ strongly do not decide the result.
    const auto median = [](std::vector<double> values) {
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    EXPECT_LT(median(same), 12.0);
    // The mirrored comparison must be clearly worse, so a saved image that lost the flip fails
    // even when both differences are small.
    EXPECT_GT(median(mirrored), median(same) + 10.0);
    pause->onClick(pause);
    EXPECT_FALSE(model->device()->isPause());
}

TEST_F(CaptureTest, ASequenceOfTenImagesAtIntervalZeroWritesTenFiles) {
    const fs::path folder = fs::path(std::getenv("HOME")) / "sequence";
    fs::create_directories(folder);
    window->onShowSequenceSettings(window.get());
    // The controller holds the dock weakly; lock gives null unless onShowSequenceSettings made it.
    const auto settings = controller->sequence_settings_view.lock();
    ASSERT_TRUE(settings);
    // As an edit in the dock.
    app::SequenceViewData data = settings->data;
    data.targetDirectory = folder.wstring();
    data.imageFiletype = L"PNG";
    // No interval: images are taken back to back, and endFrames stops the run after ten.
    data.intervallMinutes = 0;
    data.intervallSeconds = 0;
    data.endAfterFramesEnabled = true;
    data.endFrames = 10;
    settings->onDataChanged(settings.get(), data);

    window->onShowSequenceTimer(window.get());
    window->onShowSettings(window.get(), L"");
    const auto timer = controller->sequence_timer_view.lock();
    ASSERT_TRUE(timer);
    timer->onStart(timer.get());
    // Waits for all three, since the run can end while the saver is still writing.
    ASSERT_TRUE(app_test::processEventsUntil(
        [&] {
            return !model->selected->sequence.imageSequenceISRunning() &&
                   !model->image_saver.is_busy() && files_in(folder) >= 10;
        },
        300000));
    app_test::processEventsFor(300);
    EXPECT_EQ(files_in(folder), 10u);
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().extension(), ".png") << entry.path();
    }
    app_test::saveShot(*window, "capture_window.png");
}
