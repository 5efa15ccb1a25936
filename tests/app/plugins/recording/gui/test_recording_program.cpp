// The recording plug-in in the running program: the simulated colour camera live, recorded with
// the ribbon's Start and Stop buttons into an MP4 file that ffprobe reads back, and a picture of
// the window with the recording tab and the settings dock for review
// (<build>/test-output/recording_program.png).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <nlohmann/json.hpp>

#include "app/main_model.h"
#include "app/qt/QtApplicationContext.h"
#include "app/qt/QtListRows.h"
#include "app/qt/QtMainView.h"
#include "app/qt/QtMenuButton.h"
#include "app_core/application_paths.h"
#include "helper/folders.h"
#include "helper/text.h"
#include "program_run.h"
#include "qt_event_pump.h"
#include "temp_folder.h"
#include "video_probe.h"

namespace {

const std::wstring camera = L"OVX-Z2000C - usb (47110001)";

// The program, about to run with the simulated colour camera restored into a fresh home.
class RecordingProgram : public ::testing::Test {
protected:
    void SetUp() override {
        save_program_configuration(helper::wstring_to_utf8(camera), 0.45, home.path());
        context->init(application::name());
        application::set_context(context);
    }

    TempFolder home;
    ScopedEnv homeEnv{"HOME", home.path().string()};
    ScopedEnv configEnv{"XDG_CONFIG_HOME", std::nullopt};
    std::shared_ptr<application::qt_context> context = std::make_shared<application::qt_context>();
};

TEST_F(RecordingProgram, StartAndStopOnTheRibbonRecordTheCamera) {
    bool live = false;
    bool recorded = false;
    bool dock = false;
    const std::filesystem::path picture =
        std::filesystem::path(CALIQO_BUILD_DIR) / "test-output" / "recording_program.png";

    context->main_window_factory = [&](int x, int y, int width, int height) {
        auto* window = new app::QtMainView(x, y, width, height);
        QTimer::singleShot(0, window, [&, window] {
            live = pump_until([&] { return window->liveViewIDs().size() == 1; }, 120000);
            if (!live) {
                window->close();
                return;
            }
            pump(1000);
            auto button = [&](const wchar_t* group, const wchar_t* text) {
                return dynamic_cast<QAbstractButton*>(
                    window->addMenuButton(L"Recording", group, text));
            };
            for (auto* tabs : window->findChildren<QTabWidget*>()) {
                for (int i = 0; i < tabs->count(); ++i) {
                    if (tabs->tabText(i) == QStringLiteral("Recording")) {
                        tabs->setCurrentIndex(i);
                    }
                }
            }
            auto* start = button(L"General", L"Start");
            auto* stop = button(L"General", L"Stop");
            auto* settings = button(L"Settings", L"Settings");
            if (!start || !stop || !settings) {
                window->close();
                return;
            }
            const auto docks = window->findChildren<QDockWidget*>().size();
            settings->click();
            pump(300);
            dock = window->findChildren<QDockWidget*>().size() == docks + 1;
            start->click();
            recorded = !start->isEnabled() && stop->isEnabled();
            pump(1500);
            std::filesystem::create_directories(picture.parent_path());
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                QString::fromStdString(picture.string()));
            stop->click();
            recorded = recorded && start->isEnabled();
            window->close();
        });
        return application::MainWindow{
            std::shared_ptr<app::IMainView>(window, [](app::IMainView*) {}), window};
    };

    run_program(context);

    ASSERT_TRUE(live) << "the camera was not restored";
    EXPECT_TRUE(dock);
    EXPECT_TRUE(recorded) << "the buttons follow the recording";
    const std::filesystem::path video = home.path() / "video.mp4";
    ASSERT_TRUE(std::filesystem::exists(video));
    const VideoProbe probe = probeVideo(video);
    EXPECT_EQ(probe.codec, "h264");
    EXPECT_EQ(probe.width, 1920);
    EXPECT_EQ(probe.height, 1080);
    EXPECT_GT(probe.frames, 0);
}

// H.265 chosen in the ribbon's Codec list while the settings dock is open: the dock's Codec row
// shows it too, and the recording made with it lasts as long as it was recording.
TEST_F(RecordingProgram, CodecOfTheRibbonShowsInTheDockAndTheFileCoversItsTime) {
    bool live = false;
    QString dockCodec;
    QString ribbonCodec;
    // The camera's frames while the recording ran: their number and the first and last one's
    // arrival, noted on the streaming thread as the frames come.
    std::atomic<bool> recording{false};
    std::atomic<int> recordedFrames{0};
    std::atomic<std::int64_t> firstFrame{0};
    std::atomic<std::int64_t> lastFrame{0};
    float rate = 0;
    const std::filesystem::path picture =
        std::filesystem::path(CALIQO_BUILD_DIR) / "test-output" / "recording_codec.png";

    context->main_window_factory = [&](int x, int y, int width, int height) {
        auto* window = new app::QtMainView(x, y, width, height);
        // Subscribed before the camera is restored: the event takes no handlers while it fires.
        context->mainModel()->frame_ready += [&](app::IViewBase*, app::VideoDeviceController*,
                                                 zor_imagesource::image_descriptor) {
            if (!recording) {
                return;
            }
            const std::int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
            if (recordedFrames++ == 0) {
                firstFrame = now;
            }
            lastFrame = now;
        };
        QTimer::singleShot(0, window, [&, window] {
            live = pump_until([&] { return window->liveViewIDs().size() == 1; }, 120000);
            auto* codecs = window->findChild<app::QtMenuListButton*>(QStringLiteral("Codec"));
            auto* start = dynamic_cast<QAbstractButton*>(
                window->addMenuButton(L"Recording", L"General", L"Start"));
            auto* stop = dynamic_cast<QAbstractButton*>(
                window->addMenuButton(L"Recording", L"General", L"Stop"));
            auto* settings = dynamic_cast<QAbstractButton*>(
                window->addMenuButton(L"Recording", L"Settings", L"Settings"));
            if (!live || !codecs || !start || !stop || !settings) {
                live = false;
                window->close();
                return;
            }
            for (auto* tabs : window->findChildren<QTabWidget*>()) {
                for (int i = 0; i < tabs->count(); ++i) {
                    if (tabs->tabText(i) == QStringLiteral("Recording")) {
                        tabs->setCurrentIndex(i);
                    }
                }
            }
            settings->click();
            pump(300);
            for (QAction* action : codecs->dropDown()->actions()) {
                if (action->text() == QStringLiteral("H265")) {
                    action->trigger();
                }
            }
            for (auto* dock : window->findChildren<QDockWidget*>()) {
                for (auto* row : dock->findChildren<app::QtView::ListParameter*>()) {
                    if (row->entries() == std::vector<std::wstring>{L"H264", L"H265"}) {
                        dockCodec = row->currentText();
                    }
                }
            }
            for (QAction* action : codecs->dropDown()->actions()) {
                if (action->isChecked()) {
                    ribbonCodec = action->text();
                }
            }
            rate = context->mainModel()->device()->framerate();
            // The frames are noted from before the start until the stop has returned: every
            // frame the file can hold is then among them, however long a loaded machine takes
            // between the clicks and the recording's own start and end.
            recording = true;
            start->click();
            pump(2000);
            std::filesystem::create_directories(picture.parent_path());
            codecs->dropDown()->popup(codecs->mapToGlobal(QPoint(0, codecs->height())));
            pump(300);
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                QString::fromStdString(picture.string()));
            codecs->dropDown()->hide();
            pump(200);
            stop->click();
            recording = false;
            window->close();
        });
        return application::MainWindow{
            std::shared_ptr<app::IMainView>(window, [](app::IMainView*) {}), window};
    };

    run_program(context);

    ASSERT_TRUE(live) << "the camera was not restored";
    EXPECT_EQ(ribbonCodec, QStringLiteral("H265"));
    EXPECT_EQ(dockCodec, QStringLiteral("H265")) << "the dock shows the ribbon's choice";
    const std::filesystem::path video = home.path() / "video.mp4";
    ASSERT_TRUE(std::filesystem::exists(video));
    const VideoProbe probe = probeVideo(video);
    EXPECT_EQ(probe.codec, "hevc");
    // The frames' times decide the file's: it lasts from the first recorded frame to one frame
    // period after the last, however many frames the encoder took or the camera delivered. On a
    // loaded machine the last frames may find every buffer still waiting for the encoder and be
    // dropped (a second and more of H.265 on a machine busy with other encoders): the file then
    // ends with the last frame it took. So it never lasts longer than the camera's frames, and
    // never less than the frames it holds, each at least one camera period after the one before.
    ASSERT_GT(recordedFrames, 1);
    ASSERT_GT(rate, 0.0f);
    const double span =
        std::chrono::duration<double>(std::chrono::steady_clock::duration(lastFrame - firstFrame))
            .count();
    EXPECT_LE(probe.duration, span + 1.0 / rate + 0.2);
    ASSERT_GT(probe.frames, 1);
    EXPECT_GE(probe.duration, probe.frames / rate - 0.2);
}

} // namespace
