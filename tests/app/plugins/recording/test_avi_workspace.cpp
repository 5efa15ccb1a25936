// The recording workspace and its frame path, with a fake video file.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/plugins/recording/avi_workspace.h"
#include "app/plugins/recording/background_avi_file.h"
#include "app_core/localization.h"
#include "fifo_guard.h"
#include "helper/folders.h"
#include "log_capture.h"
#include "recording_fakes.h"
#include "temp_folder.h"
#include "video_probe.h"

namespace {

using namespace recording_test;

class AviWorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        application::set_context(applicationContext);
        context.addDevice(id, 64, 48);
        workspace = std::make_unique<app::AviWorkspace>(&context);
        workspace->setID(id);
        workspace->createFile = writer.factory();
        workspace->targetPath = folder.path() / "clip.avi";
        workspace->state_changed_callback = [this](app::Plugin::IWorkspace* changed) {
            EXPECT_EQ(changed, workspace.get());
            ++stateChanges;
        };
    }
    void TearDown() override {
        workspace.reset();
        application::set_context(nullptr);
    }
    void arm() {
        std::lock_guard lock(workspace->workspaceMutex);
        workspace->recording = true;
    }
    void setPaused(bool paused) {
        std::lock_guard lock(workspace->workspaceMutex);
        workspace->paused = paused;
    }
    void stop() {
        std::lock_guard lock(workspace->workspaceMutex);
        workspace->stop();
    }
    app::LiveViewController& liveView() { return *context.views[id]->controller; }

    TempFolder folder;
    const DeviceID id{L"Cam", L"1"};
    std::shared_ptr<MemoryApplicationContext> applicationContext =
        std::make_shared<MemoryApplicationContext>();
    FakePluginContext context;
    FakeWriter writer;
    std::unique_ptr<app::AviWorkspace> workspace;
    int stateChanges = 0;
    Picture picture{64, 48};
};

TEST_F(AviWorkspaceTest, StartsIdleWithH264AtThirtyFps) {
    EXPECT_FALSE(workspace->recording);
    EXPECT_FALSE(workspace->paused);
    EXPECT_EQ(workspace->aviFile, nullptr);
    ASSERT_NE(workspace->aviCodec, nullptr);
    EXPECT_EQ(workspace->aviCodec->name, "H264");
    EXPECT_EQ(workspace->aviCodec->quality, 75);
    EXPECT_EQ(workspace->fps, 30.0f);
    app::AviWorkspace fresh(&context);
    EXPECT_EQ(fresh.targetPath.filename(), "video.avi");
}

// Idle and paused workspaces do nothing with a frame: no transform, no overlay, no file.
TEST_F(AviWorkspaceTest, IdleAndPausedDropFramesUntouched) {
    workspace->addFrame(picture.frame);
    arm();
    setPaused(true);
    workspace->addFrame(picture.frame);
    EXPECT_EQ(context.overlayPasses, 0);
    EXPECT_EQ(workspace->imageCache, nullptr);
    EXPECT_TRUE(writer.made.empty());
}

// Armed -> Recording with the first frame; Pause skips frames without a gap; Stop closes.
TEST_F(AviWorkspaceTest, StateMachineOverOneRecording) {
    workspace->fps = 15.0f;
    arm();
    EXPECT_TRUE(writer.made.empty()) << "arming opens no file";
    workspace->addFrame(picture.frame);
    ASSERT_EQ(writer.made.size(), 1u);
    EXPECT_EQ(writer.made[0].path, folder.path() / "clip.mp4");
    EXPECT_EQ(workspace->targetPath, folder.path() / "clip.mp4") << "the stored target follows";
    EXPECT_EQ(writer.made[0].codec, "H264");
    EXPECT_EQ(writer.made[0].width, 64);
    EXPECT_EQ(writer.made[0].height, 48);
    EXPECT_EQ(writer.made[0].fps, 15.0f);
    workspace->addFrame(picture.frame);
    setPaused(true);
    workspace->addFrame(picture.frame);
    setPaused(false);
    workspace->addFrame(picture.frame);
    const auto file = writer.files.at(0);
    EXPECT_EQ(file->frames.size(), 3u);
    EXPECT_EQ(file->frames[0].stride, 64 * 4);

    stop();
    EXPECT_FALSE(workspace->recording);
    EXPECT_FALSE(workspace->paused);
    EXPECT_EQ(workspace->aviFile, nullptr);
    EXPECT_EQ(file->closes, 1);
    workspace->addFrame(picture.frame);
    EXPECT_EQ(file->frames.size(), 3u);

    // A new recording makes a new file at the stored (".mp4") target.
    arm();
    workspace->addFrame(picture.frame);
    ASSERT_EQ(writer.made.size(), 2u);
    EXPECT_EQ(writer.made[1].path, folder.path() / "clip.mp4");
    EXPECT_EQ(stateChanges, 0);
}

// Each frame goes to the file with the time it arrived at; a pause is cut out, so the first
// frame after it follows the last one before it by one frame period, and a new file starts
// without the cuts of the one before.
TEST_F(AviWorkspaceTest, FramesCarryTheirArrivalTimesWithPausesCutOut) {
    using std::chrono::milliseconds;
    milliseconds now{0};
    workspace->clock = [&] { return std::chrono::nanoseconds(now); };
    workspace->fps = 10.0f;
    arm();
    auto frameAt = [&](int ms) {
        now = milliseconds(ms);
        workspace->addFrame(picture.frame);
    };
    frameAt(5000);
    frameAt(5100);
    frameAt(5400); // two frames lost on the way: the gap stays
    setPaused(true);
    frameAt(5500);
    frameAt(7000);
    setPaused(false);
    frameAt(8000); // 2.6 s later than the frame before, 2.5 s of it paused
    frameAt(8100);
    const auto file = writer.files.at(0);
    std::vector<milliseconds> times;
    for (const auto& added : file->frames) {
        times.push_back(std::chrono::duration_cast<milliseconds>(added.time));
    }
    EXPECT_EQ(times,
              (std::vector<milliseconds>{milliseconds(5000), milliseconds(5100), milliseconds(5400),
                                         milliseconds(5500), milliseconds(5600)}));

    stop();
    arm();
    frameAt(9000);
    ASSERT_EQ(writer.files.size(), 2u);
    EXPECT_EQ(writer.files[1]->frames.at(0).time, std::chrono::nanoseconds(milliseconds(9000)));
}

TEST_F(AviWorkspaceTest, StopWhileArmedOrPausedBeforeTheFirstFrameWritesNothing) {
    arm();
    stop();
    EXPECT_FALSE(workspace->recording);
    arm();
    setPaused(true);
    workspace->addFrame(picture.frame);
    stop();
    EXPECT_FALSE(workspace->recording);
    EXPECT_FALSE(workspace->paused);
    EXPECT_TRUE(writer.made.empty());
}

// The frame is turned and flipped as the live view shows it; the overlay is burned in.
TEST_F(AviWorkspaceTest, FramesAsTheLiveViewShowsThemWithOverlays) {
    struct Case {
        float rotation;
        bool horizontal, vertical;
        int width, height;
    };
    const Case cases[] = {
        {90.0f, false, false, 48, 64},
        {180.0f, true, false, 64, 48},
        {270.0f, false, true, 48, 64},
        {45.0f, false, false, 64, 48}, // 45 counts as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        liveView().setRotation(c.rotation);
        if (liveView().horizontalFlipValue() != c.horizontal) {
            liveView().horizontalFlip();
        }
        if (liveView().verticalFlipValue() != c.vertical) {
            liveView().verticalFlip();
        }
        arm();
        workspace->addFrame(picture.frame);
        stop();
        ASSERT_FALSE(writer.made.empty());
        EXPECT_EQ(writer.made.back().width, c.width);
        EXPECT_EQ(writer.made.back().height, c.height);
        ASSERT_EQ(writer.files.back()->frames.size(), 1u);
        EXPECT_EQ(writer.files.back()->frames[0].stride, c.width * 4);
    }
    EXPECT_EQ(context.overlayPasses, 4);
    EXPECT_EQ(context.overlayViews, std::vector<app::ILiveView*>(4, nullptr)) << "burned in";
    EXPECT_EQ(context.overlayDevices.back(), id);
    // One graphics for the workspace's life, retargeted to each frame; painting always ended.
    EXPECT_EQ(applicationContext->surfaces, 1);
    EXPECT_TRUE(applicationContext->last_blue_first);
    ASSERT_NE(applicationContext->context, nullptr);
    EXPECT_EQ(applicationContext->context->begins, 3);
    EXPECT_EQ(applicationContext->context->ends, 4);
}

TEST_F(AviWorkspaceTest, OverlayPixelsReachTheFile) {
    context.overlayColour = {200.0f, 100.0f, 50.0f};
    arm();
    workspace->addFrame(picture.frame);
    ASSERT_EQ(writer.files.size(), 1u);
    const std::vector<std::uint8_t>& written = writer.files[0]->lastPixels;
    ASSERT_EQ(written.size(), 64u * 48u * 4u);
    auto pixel = [&](int x, int y) { return &written[(static_cast<std::size_t>(y) * 64 + x) * 4]; };
    // The overlay's 4 x 4 square at (2, 2); around it the frame's own blue, green, red.
    EXPECT_EQ(pixel(3, 3)[0], 200);
    EXPECT_EQ(pixel(3, 3)[1], 100);
    EXPECT_EQ(pixel(3, 3)[2], 50);
    EXPECT_EQ(pixel(0, 0)[0], 10);
    EXPECT_EQ(pixel(0, 0)[1], 20);
    EXPECT_EQ(pixel(0, 0)[2], 30);
    EXPECT_EQ(pixel(6, 6)[0], 10);
    EXPECT_EQ(picture.pixels[(3 * 64 + 3) * 4], 10) << "the camera's frame itself is untouched";
}

TEST_F(AviWorkspaceTest, FramesOfDevicesWithoutLiveViewOrImageTypeAreDropped) {
    LogCapture log;
    context.views.clear();
    arm();
    workspace->addFrame(picture.frame);
    EXPECT_TRUE(writer.made.empty());
    EXPECT_EQ(log.text(), "") << "dropped silently";

    context.views[id] = std::make_unique<DeviceView>();
    Picture untyped(64, 48);
    untyped.frame.type = zor_imagesource::image_type::none;
    workspace->addFrame(untyped.frame);
    EXPECT_TRUE(writer.made.empty());
    EXPECT_TRUE(workspace->recording);
}

// A changed frame size (the view turned during a recording) cannot go into the file, which
// keeps the size of its first frame: the recording stops at once, says why once, and its file is
// finished with the frames it holds. (It used to refuse and log every later frame while the
// recording went on as if it were writing.)
TEST_F(AviWorkspaceTest, ATurnedViewEndsTheRecordingAndSaysWhy) {
    helper::setup_directory_paths(std::filesystem::path(CALIQO_SOURCE_DIR) / "data", {});
    Localization::setLanguage(L"en-US");
    LogCapture log;
    arm();
    workspace->addFrame(picture.frame);
    workspace->addFrame(picture.frame);
    liveView().setRotation(90.0f);
    for (int i = 0; i < 5; ++i) {
        workspace->addFrame(picture.frame);
    }
    const std::string reason = "the picture changed its size from 64 x 48 to 48 x 64 pixels, and a "
                               "video keeps the size it started with";
    EXPECT_FALSE(workspace->recording);
    EXPECT_EQ(workspace->aviFile, nullptr);
    EXPECT_EQ(workspace->failure, reason);
    EXPECT_EQ(stateChanges, 1);
    const auto file = writer.files.at(0);
    EXPECT_EQ(file->frames.size(), 2u);
    EXPECT_EQ(file->closes, 1);
    int reported = 0;
    for (const std::string& line : log.lines()) {
        reported += line.find("AviWorkspace::addFrame") != std::string::npos;
    }
    EXPECT_EQ(reported, 1) << "logged once, not once per frame";
    EXPECT_TRUE(log.contains("error|AviWorkspace::addFrame: " + reason));
    Localization::reset();
    helper::setup_directory_paths({}, {});
}

// With the real writer, the video ends playable with the frames recorded before the turn.
TEST_F(AviWorkspaceTest, RealFileEndedByATurnedViewPlays) {
    workspace->createFile = &avi_writer::createAviFile;
    Picture frame(320, 240);
    arm();
    for (int i = 0; i < 6; ++i) {
        if (i == 3) {
            liveView().setRotation(270.0f);
        }
        workspace->addFrame(frame.frame);
    }
    EXPECT_FALSE(workspace->recording);
    const VideoProbe probe = probeVideo(folder.path() / "clip.mp4");
    EXPECT_EQ(probe.width, 320);
    EXPECT_EQ(probe.height, 240);
    EXPECT_EQ(probe.frames, 3);
}

TEST_F(AviWorkspaceTest, OverlayFailureIsLoggedAndTheFrameLost) {
    LogCapture log;
    context.failOverlay = true;
    arm();
    workspace->addFrame(picture.frame);
    EXPECT_TRUE(log.contains("error|AviWorkspace::addFrame: overlay failed"));
    EXPECT_TRUE(workspace->recording);
    EXPECT_EQ(applicationContext->context->ends, 1) << "painting ended all the same";
    context.failOverlay = false;
    workspace->addFrame(picture.frame);
    ASSERT_EQ(writer.files.size(), 1u);
    EXPECT_EQ(writer.files[0]->frames.size(), 1u);
}

// A recording whose file fails (disk full, medium gone) or cannot be created stops, finishes
// its file as far as possible, keeps the reason and reports it once.
TEST_F(AviWorkspaceTest, FailingRecordingStopsAndReportsOnce) {
    struct Case {
        const char* name;
        std::string failCreate;
        int failAtFrame;
        std::string reason;
        int closes;
    };
    const Case cases[] = {
        {"write fails", "", 2, "Failed to write frame: No space left on device", 1},
        {"creation fails", "Failed to open file", -1, "Failed to open file", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        writer = FakeWriter{};
        writer.failCreate = c.failCreate;
        writer.failAtFrame = c.failAtFrame;
        workspace->createFile = writer.factory();
        stateChanges = 0;
        {
            std::lock_guard lock(workspace->workspaceMutex);
            workspace->failure.clear();
        }
        arm();
        for (int i = 0; i < 5; ++i) {
            workspace->addFrame(picture.frame);
        }
        EXPECT_FALSE(workspace->recording);
        EXPECT_FALSE(workspace->paused);
        EXPECT_EQ(workspace->aviFile, nullptr);
        EXPECT_EQ(workspace->failure, c.reason);
        EXPECT_EQ(stateChanges, 1);
        EXPECT_TRUE(log.contains("error|AviWorkspace::addFrame: " + c.reason));
        if (!writer.files.empty()) {
            EXPECT_EQ(writer.files[0]->frames.size(), 2u);
            EXPECT_EQ(writer.files[0]->closes, c.closes);
        }
    }
}

// A file that cannot be finished on Stop is reported, and the recording has ended all the same:
// no frame goes to a file that was closed.
TEST_F(AviWorkspaceTest, CloseFailureOnStopEndsTheRecording) {
    arm();
    workspace->addFrame(picture.frame);
    const auto file = writer.files.at(0);
    file->failClose = true;
    EXPECT_THROW(stop(), avi_writer::WriteError);
    EXPECT_FALSE(workspace->recording);
    EXPECT_EQ(workspace->aviFile, nullptr);
    EXPECT_EQ(file->closes, 1);
    workspace->addFrame(picture.frame);
    EXPECT_EQ(file->frames.size(), 1u);
    EXPECT_NO_THROW(stop());
}

TEST_F(AviWorkspaceTest, DestroyedWhileRecordingFinishesTheFile) {
    arm();
    workspace->addFrame(picture.frame);
    const auto file = writer.files.at(0);
    workspace.reset();
    EXPECT_EQ(file->closes, 1);

    // A close that fails in the destructor is logged, not thrown.
    LogCapture log;
    workspace = std::make_unique<app::AviWorkspace>(&context);
    workspace->setID(id);
    workspace->createFile = writer.factory();
    workspace->targetPath = folder.path() / "second.avi";
    arm();
    workspace->addFrame(picture.frame);
    writer.files.back()->failClose = true;
    EXPECT_NO_THROW(workspace.reset());
    EXPECT_TRUE(log.contains("Failed to close file"));
}

TEST_F(AviWorkspaceTest, RecordsWithoutApplicationContextButWithoutOverlays) {
    application::set_context(nullptr);
    arm();
    workspace->addFrame(picture.frame);
    EXPECT_EQ(context.overlayPasses, 0);
    ASSERT_EQ(writer.files.size(), 1u);
    EXPECT_EQ(writer.files[0]->frames.size(), 1u);
}

// With the real writer: a 640 x 480 camera frame shown turned by 90 degrees records a 480 x 640
// video, every frame in it, at the workspace's frame rate. The frames arrive at the camera's
// rate, whatever time this machine takes to turn and encode them.
TEST_F(AviWorkspaceTest, RealFileOfAViewTurnedBy90Degrees) {
    std::chrono::milliseconds now{0};
    workspace->clock = [&] { return std::chrono::nanoseconds(now); };
    workspace->createFile = &avi_writer::createAviFile;
    workspace->fps = 25.0f;
    liveView().setRotation(90.0f);
    Picture frame(640, 480);
    arm();
    for (int i = 0; i < 3; ++i) {
        workspace->addFrame(frame.frame);
        now += std::chrono::milliseconds(40);
    }
    stop();
    const VideoProbe probe = probeVideo(folder.path() / "clip.mp4");
    EXPECT_EQ(probe.codec, "h264");
    EXPECT_EQ(probe.width, 480);
    EXPECT_EQ(probe.height, 640);
    EXPECT_EQ(probe.frames, 3);
    EXPECT_EQ(probe.frameRate, "25/1");
}

// The workspace's own writer encodes on a thread of its own: the streaming thread that hands a
// frame over does not wait for the encoder.
TEST_F(AviWorkspaceTest, DefaultWriterEncodesOnItsOwnThread) {
    app::AviWorkspace fresh(&context);
    fresh.setID(id);
    fresh.targetPath = folder.path() / "own.mp4";
    {
        std::lock_guard lock(fresh.workspaceMutex);
        fresh.recording = true;
    }
    fresh.addFrame(picture.frame);
    std::lock_guard lock(fresh.workspaceMutex);
    EXPECT_NE(dynamic_cast<avi_writer::BackgroundAviFile*>(fresh.aviFile.get()), nullptr);
    fresh.stop();
    EXPECT_EQ(probeVideo(folder.path() / "own.mp4").frames, 1);
}

// The default folder: the user's video folder, else the home folder, never "/" while there is
// a home.
TEST(DefaultRecordingFolder, VideoFolderElseHome) {
    TempFolder home;
    ScopedEnv home_env("HOME", home.path().string());
    ScopedEnv config_env("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(app::defaultRecordingFolder(), home.path());

    std::filesystem::create_directories(home.path() / "Videos");
    EXPECT_EQ(app::defaultRecordingFolder(), home.path() / "Videos");

    std::filesystem::create_directories(home.path() / ".config");
    std::filesystem::create_directories(home.path() / "Filme");
    std::ofstream(home.path() / ".config" / "user-dirs.dirs")
        << "# written by xdg-user-dirs-update\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n";
    EXPECT_EQ(app::defaultRecordingFolder(), home.path() / "Filme");

    app::AviWorkspace workspace(nullptr);
    EXPECT_EQ(workspace.targetPath, home.path() / "Filme" / "video.avi");

    ScopedEnv no_home("HOME", std::nullopt);
    EXPECT_EQ(app::defaultRecordingFolder(), "/");
}

// The user-dirs file is read as every text file is: a FIFO in its place does not hold the
// start of a recording workspace (it would wait for a writer), and is passed over.
TEST(DefaultRecordingFolder, AUserDirsFileThatIsNoRegularFileIsPassedOver) {
    TempFolder home;
    ScopedEnv home_env("HOME", home.path().string());
    ScopedEnv config_env("XDG_CONFIG_HOME", std::nullopt);
    std::filesystem::create_directories(home.path() / ".config");
    const auto fifo = home.path() / ".config" / "user-dirs.dirs";
    ASSERT_TRUE(make_fifo(fifo));
    std::filesystem::path folder;
    EXPECT_TRUE(returns_without_waiting_for_a_writer(
        fifo, [&] { folder = app::defaultRecordingFolder(); }, std::chrono::seconds(30)));
    EXPECT_EQ(folder, home.path());
}

} // namespace
