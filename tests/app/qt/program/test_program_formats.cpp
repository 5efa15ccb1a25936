// Every pixel format of the two default simulated cameras, chosen in the ribbon's Pixel format
// menu as a user does it: frames of that format arrive and the live view shows a picture, in
// colour for the colour formats and grey for the mono ones. The pictures go to
// <build>/test-output/program_format_<format>.png for review.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include <QImage>
#include <QScreen>
#include <QTimer>

#include "app/main_model.h"
#include "app/qt/QtMainView.h"
#include "app_core/application_context.h"
#include "app_core/application_paths.h"
#include "controllers/video_device_controller.h"
#include "helper/text.h"
#include "imagesource/image_type.h"
#include "log_capture.h"
#include "program_run.h"
#include "program_window_support.h"
#include "temp_folder.h"

namespace {

using namespace program_test;
using zor_imagesource::image_type;

struct FormatRow {
    const std::wstring* camera;
    image_type type;
    bool colour;
};

const FormatRow rows[] = {
    {&colour_camera, image_type::RGB32, true},  {&colour_camera, image_type::RGB24, true},
    {&colour_camera, image_type::RGB64, true},  {&colour_camera, image_type::BGGR8, true},
    {&colour_camera, image_type::BGGR16, true}, {&colour_camera, image_type::YUV422, true},
    {&mono_camera, image_type::MONO8, false},   {&mono_camera, image_type::MONO16, false},
};

struct Seen {
    bool offered = false; // listed in the Pixel format menu
    int frames = 0;       // frames of the format that arrived
    int picture = -1;     // pixels of the view that show the picture
    int bright = -1;      // of them, bright ones: the picture is not drawn black
    int coloured = -1;    // pixels in colour
    int orange = -1;      // pixels of the chart's orange patch
};

// Runs the program with the camera restored and shows each of its rows' formats in turn.
std::map<image_type, Seen> show_formats(const std::wstring& camera) {
    TempFolder home;
    ScopedEnv home_env{"HOME", home.path().string()};
    save_program_configuration(helper::wstring_to_utf8(camera), 1.0, home.path());
    auto context = std::make_shared<RecordingContext>();
    context->init(application::name());
    application::set_context(context);

    std::map<image_type, Seen> seen;
    std::atomic<int> wanted{0};
    std::atomic<int> frames{0};
    context->main_window_factory = [&](int x, int y, int width, int height) {
        auto* window = new app::QtMainView(x, y, width, height);
        QTimer::singleShot(0, window, [&, window] {
            context->mainModel()->frame_ready += [&](app::IViewBase*, app::VideoDeviceController*,
                                                     zor_imagesource::image_descriptor frame) {
                if (static_cast<int>(frame.type) == wanted) {
                    ++frames;
                }
            };
            pump_until(
                [&] {
                    auto* view = live_view(window, camera);
                    return view && view->displaySize().y > 0.0f;
                },
                300000);
            for (const FormatRow& row : rows) {
                if (*row.camera != camera) {
                    continue;
                }
                Seen& s = seen[row.type];
                frames = 0;
                wanted = static_cast<int>(row.type);
                const QString entry =
                    QString::fromStdString(zor_imagesource::image_type_name(row.type));
                s.offered = pump_until(
                    [&] { return choose(list_button(window, "Menu/Items/Pixelformat"), entry); },
                    60000);
                if (!s.offered) {
                    continue;
                }
                window->onZoomFit(window);
                pump_until(
                    [&] {
                        const QImage shown = grab_live_view(window, camera);
                        s.frames = frames;
                        return s.frames > 5 && picture_pixels(shown) > 100000 &&
                               (!row.colour || coloured_pixels(shown) > 1000);
                    },
                    300000);
                pump(1600); // until the zoom label has faded
                const QImage shown = grab_live_view(window, camera);
                s.frames = frames;
                s.picture = picture_pixels(shown);
                s.coloured = coloured_pixels(shown);
                s.bright = count_pixels(shown, [](QRgb p) { return qGray(p) > 128; });
                s.orange = orange_pixels(shown);
                const std::string name =
                    "program_format_" + zor_imagesource::image_type_name(row.type);
                shown.save(QString::fromStdString((test_output() / (name + ".png")).string()));
                // The whole window as the X server shows it, for review.
                window->screen()
                    ->grabWindow(window->winId())
                    .save(
                        QString::fromStdString((test_output() / (name + "_window.png")).string()));
            }
            window->close();
        });
        return application::MainWindow{std::shared_ptr<app::IMainView>(window), window};
    };
    run_program(context);
    return seen;
}

TEST(ProgramFormats, EveryFormatOfTheDefaultCamerasStreamsAndShowsItsPicture) {
    for (const std::wstring* camera : {&colour_camera, &mono_camera}) {
        const std::map<image_type, Seen> seen = show_formats(*camera);
        for (const FormatRow& row : rows) {
            if (row.camera != camera) {
                continue;
            }
            const std::string name = zor_imagesource::image_type_name(row.type);
            SCOPED_TRACE(name);
            const Seen& s = seen.at(row.type);
            ASSERT_TRUE(s.offered) << "in the Pixel format menu";
            EXPECT_GT(s.frames, 5) << "frames of the format arrive";
            EXPECT_GT(s.picture, 100000) << "the view shows a picture";
            EXPECT_GT(s.bright, 1000) << "not drawn black";
            if (row.colour) {
                EXPECT_GT(s.coloured, 1000) << "in colour, not grey";
                EXPECT_GT(s.orange, 50) << "the chart's orange patch keeps its colour";
            } else {
                EXPECT_EQ(s.coloured, 0) << "a mono camera's picture is grey";
            }
        }
    }
}

} // namespace
