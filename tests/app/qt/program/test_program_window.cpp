// The whole program on the Qt application context under a private X server: the start-up with
// its splash phase, the main window's first rectangle, a still image restored from
// "configuration.json", a camera of the camera-stack stand-in opened through the open-device
// dialog and shown live, and both settings files written at close.

#include <gtest/gtest.h>

#include <fstream>

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <nlohmann/json.hpp>

#include "app/main_model.h"
#include "app/qt/QOpenDeviceView.h"
#include "app/qt/QTitleBar.h"
#include "app/qt/QtApplicationContext.h"
#include "app/qt/QtLiveView.h"
#include "app/qt/QtMainView.h"
#include "app/qt/QtMenuButton.h"
#include "app/window_settings.h"
#include "app_core/application_context.h"
#include "app_core/application_paths.h"
#include "app_core/localization.h"
#include "helper/folders.h"
#include "log_capture.h"
#include "program_run.h"
#include "program_window_support.h"
#include "qt_event_pump.h"
#include "stb_image_write_static.h"
#include "temp_folder.h"

namespace {

using namespace program_test;

TEST(ProgramWindow, StartsShowsACameraLiveAndSavesItsSettingsAtClose) {
    TempFolder home;
    ScopedEnv home_env{"HOME", home.path().string()};
    const std::filesystem::path data = application::data_path();

    // A 64x48 picture with a red left half, listed as the one device to restore.
    std::vector<std::uint8_t> rgb(64 * 48 * 3, 40);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 32; ++x) {
            rgb[(y * 64 + x) * 3] = 220;
        }
    }
    const std::filesystem::path picture = home.path() / "board.png";
    ASSERT_TRUE(stbi_write_png(picture.c_str(), 64, 48, 3, rgb.data(), 64 * 3));
    save_program_configuration(picture.string(), 1.0, home.path());

    auto context = std::make_shared<RecordingContext>();
    context->init(application::name());
    application::set_context(context);

    QRect first_geometry;
    std::size_t views_after_restore = 0;
    int moving = -1;
    int coloured = -1;
    int orange = -1;
    bool camera_opened = false;
    context->main_window_factory = [&](int x, int y, int width, int height) {
        auto* window = new app::QtMainView(x, y, width, height);
        QTimer::singleShot(0, window, [&, window] {
            // The restore runs on the first tick after the window was shown.
            pump_until([&] { return window->liveViewIDs().size() == 1; }, 120000);
            views_after_restore = window->liveViewIDs().size();
            first_geometry = window->geometry();

            camera_opened = open_camera(window, colour_camera);
            // Filled to the view's width (its size is known once it was laid out): the whole
            // width of the newly opened, selected camera's picture, which the disc crosses.
            pump_until(
                [&] {
                    auto* view = live_view(window, colour_camera);
                    return view && view->displaySize().y > 0.0f;
                },
                120000);
            window->onZoomFill(window);
            pump(2000);
            const QImage first = grab_live_view(window, colour_camera);
            // The disc moves with the camera's clock: wait for a frame that shows it elsewhere
            // (a loaded machine may deliver few frames).
            QImage second;
            pump_until(
                [&] {
                    second = grab_live_view(window, colour_camera);
                    moving = changed_pixels(first, second);
                    return moving > 50;
                },
                60000);
            coloured = coloured_pixels(second);
            orange = orange_pixels(second);
            const std::filesystem::path output = test_output();
            first.save(QString::fromStdString((output / "program_live_view_1.png").string()));
            second.save(QString::fromStdString((output / "program_live_view_2.png").string()));
            // What the X server shows, for review.
            window->screen()
                ->grabWindow(window->winId())
                .save(QString::fromStdString((output / "program_window.png").string()));
            window->close();
        });
        return application::MainWindow{std::shared_ptr<app::IMainView>(window), window};
    };

    LogCapture log;
    run_program(context);

    EXPECT_EQ(views_after_restore, 1u);
    EXPECT_EQ(first_geometry, QRect(64, 64, 960, 704));
    EXPECT_TRUE(camera_opened);
    EXPECT_GT(moving, 50) << "the disc moves between two frames";
    EXPECT_GT(coloured, 1000) << "the colour chart shows in colour";
    EXPECT_GT(orange, 50) << "the chart's orange patch keeps its colour";
    EXPECT_TRUE(log.contains("Application ended with retuncode 0")) << log.text();
    EXPECT_EQ(context->restarts, 0);

    const app::MainWindowSettings settings = app::load_main_window_settings();
    EXPECT_EQ(settings.language, L"en-US");
    const auto configuration =
        nlohmann::json::parse(helper::load_text_file(data / "configuration.json"));
    const auto& devices = configuration.at("application-settings").at("devices");
    ASSERT_EQ(devices.size(), 2u);
    std::vector<std::string> names{devices[0].at("name"), devices[1].at("name")};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{picture.string(), "OVX-Z2000C - usb (47110001)"}))
        << configuration.dump();
}

// The title bar's "-" asks the window system to minimise the window. Without a window manager
// nothing happens to the window, with one it goes and comes back when restored; either way a
// camera opened afterwards must show its picture.
TEST(ProgramWindow, ACameraOpenedAfterTheMinimiseButtonShowsItsPicture) {
    for (const bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "minimised and restored" : "minimise button pressed");
        TempFolder home;
        ScopedEnv home_env{"HOME", home.path().string()};
        auto context = std::make_shared<RecordingContext>();
        context->init(application::name());
        application::set_context(context);

        bool camera_opened = false;
        int picture = -1;
        int coloured = -1;
        context->main_window_factory = [&](int x, int y, int width, int height) {
            auto* window = new app::QtMainView(x, y, width, height);
            QTimer::singleShot(0, window, [&, window] {
                pump(500);
                window->titleBar()->minimizeButton()->click();
                pump(500);
                if (restore) {
                    window->showNormal();
                    pump(500);
                }
                camera_opened = open_camera(window, colour_camera);
                QImage shown;
                pump_until(
                    [&] {
                        shown = grab_live_view(window, colour_camera);
                        picture = picture_pixels(shown);
                        return picture > 100000;
                    },
                    120000);
                coloured = coloured_pixels(shown);
                shown.save(QString::fromStdString(
                    (test_output() /
                     (restore ? "program_after_restore.png" : "program_after_minimise.png"))
                        .string()));
                window->close();
            });
            return application::MainWindow{std::shared_ptr<app::IMainView>(window), window};
        };
        run_program(context);

        EXPECT_TRUE(camera_opened);
        EXPECT_GT(picture, 100000) << "the camera's picture fills the view";
        EXPECT_GT(coloured, 1000) << "in colour";
    }
}

TEST(ProgramWindow, ALanguageSwitchSavesTheLanguageAndRestartsTheProgram) {
    TempFolder home;
    ScopedEnv home_env{"HOME", home.path().string()};

    auto context = std::make_shared<RecordingContext>();
    context->init(application::name());
    application::set_context(context);
    bool switched = false;
    context->main_window_factory = [&](int x, int y, int width, int height) {
        auto* window = new app::QtMainView(x, y, width, height);
        QTimer::singleShot(0, window, [&, window] {
            auto* language = window->titleBar()->findChild<app::QtMenuListButton*>("Language");
            if (!language) {
                return;
            }
            switched = true;
            language->dropDown()->actions()[0]->trigger(); // "German"
        });
        return application::MainWindow{std::shared_ptr<app::IMainView>(window), window};
    };

    LogCapture log;
    run_program(context);
    const std::wstring language_now = Localization::getLanguage();
    Localization::setLanguage(L"en-US");

    ASSERT_TRUE(switched);
    EXPECT_EQ(context->restarts, 1);
    EXPECT_TRUE(log.contains("Application ended with retuncode -1")) << log.text();
    EXPECT_EQ(language_now, L"de-DE");
    EXPECT_EQ(app::load_main_window_settings().language, L"de-DE");
}

} // namespace
