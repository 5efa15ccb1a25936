// The whole program on the simulated mono camera: its 16-bit format in the ribbon's Pixel format
// list and its binning and skipping modes in the Binning list, each chosen there and streamed.
// Pictures of both lists open go to <build>/test-output/ for review.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include "app/main_model.h"
#include "app/qt/QtApplicationContext.h"
#include "app/qt/QtMainView.h"
#include "app/qt/QtMenuButton.h"
#include "app_core/localization.h"
#include "helper/text.h"
#include "program_run.h"
#include "program_window_support.h"
#include "qt_event_pump.h"
#include "temp_folder.h"

namespace {

using namespace program_test;
using zor_imagesource::image_type;

// An absent button gives an empty list, so the expectations below fail on the comparison instead
// of dereferencing null.
std::vector<std::wstring> entries(app::QtMenuListButton* button) {
    return button ? button->items() : std::vector<std::wstring>{};
}

// The list opened under its button, the screen saved, the list closed again.
void savePictureWithListOpen(app::QtMenuListButton* button, const std::string& file) {
    if (!button) {
        return;
    }
    // The folder is made on each call; create_directories does nothing when it already exists.
    const std::filesystem::path output = std::filesystem::path(CALIQO_BUILD_DIR) / "test-output";
    std::filesystem::create_directories(output);
    // Global coordinates of the button's lower-left corner, so the list opens just beneath its
    // button.
    button->dropDown()->popup(button->mapToGlobal(QPoint(0, button->height())));
    // Lets the popup be drawn before grabWindow(0) takes the whole screen.
    pump(300);
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QString::fromStdString((output / file).string()));
    // Closed and pumped again so the next choose on the ribbon does not meet an open popup.
    button->dropDown()->hide();
    pump(100);
}

// What the camera delivered last, written on its streaming thread.
struct LastFrame {
    // Atomics because the streaming thread writes these while pump_until reads them on the GUI
    // thread.
    std::atomic<int> frames{0};
    std::atomic<int> type{0};
    std::atomic<unsigned> width{0};
    std::atomic<unsigned> height{0};
};

TEST(ProgramMonoCamera, SixteenBitAndBinningAreChosenOnTheRibbonAndStream) {
    TempFolder home;
    ScopedEnv home_env{"HOME", home.path().string()};
    ScopedEnv cameras_env{"OVIX_SIM_CAMERAS", std::nullopt};
    save_program_configuration(helper::wstring_to_utf8(mono_camera), 0.45, home.path());

    auto context = std::make_shared<application::qt_context>();
    context->init(application::name());
    application::set_context(context);

    LastFrame last;
    // Results are written inside the timer callback and checked only after run_program returns.
    bool live = false;
    std::vector<std::wstring> pixel_formats;
    std::vector<std::wstring> binning_modes;
    bool sixteen_bit_streams = false;
    bool binned_streams = false;
    std::vector<std::wstring> binned_resolutions;
    context->main_window_factory = [&](int x, int y, int width, int height) {
        auto* window = new app::QtMainView(x, y, width, height);
        // Subscribed before the camera is restored: the event takes no handlers while it fires.
        context->mainModel()->frame_ready += [&last](app::IViewBase*, app::VideoDeviceController*,
                                                     zor_imagesource::image_descriptor frame) {
            // The count is raised last; with sequentially consistent atomics, a reader that sees
            // the count grow also sees the type and size stored before it.
            last.type = static_cast<int>(frame.type);
            last.width = frame.width;
            last.height = frame.height;
            ++last.frames;
        };
        // A zero-delay single shot runs the whole scenario once the program's event loop is
        // running; pump_until keeps events flowing meanwhile.
        QTimer::singleShot(0, window, [&, window] {
            live = pump_until([&] { return window->liveViewIDs().size() == 1 && last.frames > 0; },
                              120000);
            auto* formats = list_button(window, "Menu/Items/Pixelformat");
            auto* binning = list_button(window, "Menu/Items/BinningFactor");
            pixel_formats = entries(formats);
            binning_modes = entries(binning);
            // Closing the window ends run_program, so the assertions below report what was
            // missing.
            if (!live || !formats || !binning) {
                window->close();
                return;
            }
            savePictureWithListOpen(formats, "mono_pixel_format_list.png");

            // Needs the count to pass before + 1, e.g. 10 before means 12 or more, so a frame
            // already on its way in the old setting is not enough; the last frame must also have
            // the type and width.
            auto streams = [&](image_type type, unsigned width) {
                const int before = last.frames;
                return pump_until(
                    [&] {
                        return last.frames > before + 1 && last.type == static_cast<int>(type) &&
                               last.width == width;
                    },
                    60000);
            };
            // The && skips the wait when MONO16 could not be chosen; 1440 is the full width.
            sixteen_bit_streams =
                choose(formats, QStringLiteral("MONO16")) && streams(image_type::MONO16, 1440);

            // The choice's result is not kept; binned_streams fails instead if it did not take
            // effect, expecting half of 1440, 720.
            choose(binning, QStringLiteral("Binning 2x"));
            binned_streams = streams(image_type::MONO16, 720);
            // Read after binning, the resolution list should offer only the binned size.
            binned_resolutions = entries(list_button(window, "Menu/Items/Resolution"));
            savePictureWithListOpen(list_button(window, "Menu/Items/BinningFactor"),
                                    "mono_binning_list.png");
            window->close();
        });
        return application::MainWindow{std::shared_ptr<app::IMainView>(window), window};
    };

    // Returns once the window has been closed by the timer callback.
    run_program(context);

    ASSERT_TRUE(live) << "the mono camera was not restored";
    // Vector equality also checks the order of the entries.
    EXPECT_EQ(pixel_formats, (std::vector<std::wstring>{L"MONO8", L"MONO16"}));
    EXPECT_EQ(binning_modes,
              (std::vector<std::wstring>{L"Binning Disabled", L"Skipping 2x", L"Binning 2x"}));
    EXPECT_TRUE(sixteen_bit_streams) << "MONO16 chosen on the ribbon delivers 16-bit frames";
    EXPECT_TRUE(binned_streams) << "binning 2x delivers 720x540 frames";
    EXPECT_EQ(binned_resolutions, (std::vector<std::wstring>{L"720x540"}));
}

} // namespace
