// The example crosshair script in the whole program: the main window, its model and controller
// with the built-in overlay plug-in, the stand-in camera streaming into the OpenGL live view.
// The script is switched on in the "Overlay" dock; its red lines then show on the live view
// and are burned into a saved snapshot. Pictures of the window and the snapshot go to
// <build>/test-output/ for review.
#include <cstdlib>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QOpenGLWidget>
#include <QSurfaceFormat>
#include <gtest/gtest.h>

#include "app/main_model.h"
#include "app/main_view_controller.h"
#include "app/plugin_manager.h"
#include "app/plugins/overlay/plugin_overlay.h"
#include "app/qt/QtApplicationContext.h"
#include "app/qt/QtLiveView.h"
#include "app/qt/QtMainView.h"
#include "app/qt/QtProgramFont.h"
#include "app_core/application_paths.h"
#include "app_core/localization.h"
#include "app_core/property_view.h"
#include "camera_test_support.h"
#include "controllers/live_view_controller.h"
#include "helper/folders.h"
#include "qt_gl_display.h"
#include "resource_folder.h"
#include "scripting/lua_script.h"
#include "temp_folder.h"
#include "xvfb_server.h"
#include "zorgx/utils.h"

namespace {

std::filesystem::path outputFolder() {
    const auto folder = std::filesystem::path(CALIQO_BUILD_DIR) / "test-output";
    std::filesystem::create_directories(folder);
    return folder;
}

// Runs the event loop until the condition holds or the (generous) deadline passes.
template <typename Condition>
bool runUntil(Condition condition, int milliseconds = 300000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return condition();
}

bool isRed(QRgb pixel) {
    return qRed(pixel) > 180 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}

// Red pixels on the vertical and horizontal lines through the centre, within `band` pixels.
struct CrossCount {
    int vertical = 0;
    int horizontal = 0;
};
CrossCount redCross(const QImage& image, int band) {
    CrossCount count;
    const int cx = image.width() / 2;
    const int cy = image.height() / 2;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = cx - band; x <= cx + band; ++x) {
            if (isRed(image.pixel(x, y))) {
                ++count.vertical;
                break;
            }
        }
    }
    for (int x = 0; x < image.width(); x += 4) {
        for (int y = cy - band; y <= cy + band; ++y) {
            if (isRed(image.pixel(x, y))) {
                ++count.horizontal;
                break;
            }
        }
    }
    return count;
}

TEST(OverlayWindow, TheCrosshairShowsOnTheLiveViewAndIsBurnedIntoASnapshot) {
    camera_test::ensure_camera_lib();
    if (!camera_test::varnis_available()) {
        GTEST_SKIP() << "the stream element is not built";
    }
    TempFolder home;
    ScopedEnv homeEnv("HOME", home.path().string());
    camera_test::ScopedCameras cameras("OVX-Z2000C,47110001,usb,bggr@640x480@30,lens");

    auto context = std::make_shared<application::qt_context>();
    application::set_context(context);
    // Owned as the program owns it: the plug-in context keeps a weak reference.
    auto* window = new app::QtMainView(20, 20, 1400, 900);
    std::shared_ptr<app::IMainView> view(window);
    auto model = std::make_shared<app::MainModel>();
    auto controller = std::make_unique<app::MainViewController>(view, model);
    window->show();
    ASSERT_TRUE(runUntil([&] { return window->isVisible(); }));

    // The overlay plug-in is the first built-in one.
    ASSERT_FALSE(app::PluginManager::plugins().empty());
    auto* plugin = dynamic_cast<app::PluginOverlay*>(app::PluginManager::plugins()[0].get());
    ASSERT_NE(plugin, nullptr);
    ASSERT_NE(plugin->menuButton, nullptr);

    ASSERT_TRUE(model->open_device(L"OVX-Z2000C - usb (47110001)", true));
    model->start();
    const auto device = model->device();
    ASSERT_NE(device, nullptr);
    const auto liveView = controller->getLiveView(device->device_id);
    ASSERT_NE(liveView, nullptr);
    auto* glView = dynamic_cast<app::QtLiveView*>(liveView->view().get());
    ASSERT_NE(glView, nullptr);

    // The examples were copied into the new scripts folder.
    for (const char* name : {"crosshair.lua", "grid.lua", "brightness.lua"}) {
        EXPECT_TRUE(std::filesystem::exists(application::data_path() / "scripts" / name)) << name;
    }

    // The user's way: the ribbon button, the script in the list, the switch.
    plugin->menuButton->onClick(nullptr);
    ASSERT_NE(plugin->overlayView, nullptr);
    plugin->scriptsRow->setValue(L"crosshair");
    ASSERT_EQ(plugin->scriptsRow->value(), L"crosshair");
    plugin->enabledRow->setValue(true);
    ASSERT_TRUE(runUntil([&] { return plugin->getScriptManager()->getEnabled("crosshair"); }));
    plugin->getScript(L"crosshair")->parameters.setValue(L"Line width", 4);

    // Drawn on the live view: a red cross through the image centre.
    CrossCount onScreen;
    ASSERT_TRUE(runUntil([&] {
        const QImage shown = glView->grabFramebuffer();
        if (shown.isNull())
            return false;
        onScreen = redCross(shown, 6);
        return onScreen.vertical > shown.height() / 8 && onScreen.horizontal > shown.width() / 8;
    })) << onScreen.vertical
        << " " << onScreen.horizontal;
    ASSERT_TRUE(window->grab().save(
        QString::fromStdString((outputFolder() / "overlay_live_view.png").string())));

    // Burned into a snapshot the model saves as the user sees it.
    const auto snapshot = outputFolder() / "overlay_snapshot.png";
    std::filesystem::remove(snapshot);
    const zor_imagesource::image_descriptor frame = model->snap_image();
    ASSERT_NE(frame.data, nullptr);
    model->save_image(frame, device->view_transform, device->device_id, snapshot, 95);
    QImage saved;
    ASSERT_TRUE(runUntil([&] {
        saved = QImage(QString::fromStdString(snapshot.string()));
        return !saved.isNull();
    }));
    EXPECT_EQ(saved.width(), 640);
    EXPECT_EQ(saved.height(), 480);
    const CrossCount burned = redCross(saved, 4);
    EXPECT_GT(burned.vertical, saved.height() / 4 * 3 / 4);
    EXPECT_GT(burned.horizontal, saved.width() / 4 * 3 / 4);

    // Off again: the saved snapshot has no cross.
    plugin->enabledRow->setValue(false);
    ASSERT_FALSE(plugin->getScriptManager()->getEnabled("crosshair"));
    const auto plain = outputFolder() / "overlay_snapshot_off.png";
    std::filesystem::remove(plain);
    model->save_image(model->snap_image(), device->view_transform, device->device_id, plain, 95);
    QImage unmarked;
    ASSERT_TRUE(runUntil([&] {
        unmarked = QImage(QString::fromStdString(plain.string()));
        return !unmarked.isNull();
    }));
    EXPECT_LT(redCross(unmarked, 4).vertical, unmarked.height() / 4 / 4);

    // Closing saves the device's overlay list.
    window->close();
    runUntil([] { return false; }, 200);
    controller.reset();
    model.reset();
    view.reset();
    application::set_context(nullptr);
    bool listed = false;
    for (const auto& entry : std::filesystem::directory_iterator(application::data_path())) {
        listed = listed || entry.path().filename().string().ends_with("_overlays.json");
    }
    EXPECT_TRUE(listed);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    XvfbServer xvfb("1600x1000x24");
    if (!xvfb.running()) {
        std::fprintf(stderr, "test_app_plugins_overlay_gl: %s\n", xvfb.error().c_str());
        return 1;
    }
    useSoftwareOpenGL33Compatibility();
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    helper::setup_directory_paths(build_data_folder(), build_data_folder() / "no-propstore");
    zorgx::set_resource_directory(build_data_folder());
    Localization::setLanguage(L"en-US");

    QApplication app(argc, argv);
    app::QtView::useProgramFont(build_data_folder());
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
