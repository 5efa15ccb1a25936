// The recording plug-in over a fake plug-in context and main window, with fake video files.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "app/plugins/recording/avi_writer.h"
#include "app/plugins/recording/plugin_avi.h"
#include "app_core/application_paths.h"
#include "app_core/localization.h"
#include "blocked_thread.h"
#include "fifo_guard.h"
#include "helper/folders.h"
#include "helper/text.h"
#include "log_capture.h"
#include "recording_fakes.h"
#include "temp_folder.h"
#include "video_probe.h"

namespace {

using namespace recording_test;

std::wstring key(const char* name) {
    return Localization::getString(name);
}

class PluginAviTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program's own language file, so texts with placeholders are filled as shipped.
        helper::setup_directory_paths(std::filesystem::path(CALIQO_SOURCE_DIR) / "data",
                                      home.path() / "propstore");
        Localization::reset();
        Localization::setLanguage(L"en-US");
        application::set_context(application);
        videos = home.path() / "Videos";
        std::filesystem::create_directories(videos);
    }
    void TearDown() override {
        plugin.reset();
        application::set_context(nullptr);
        Localization::reset();
        helper::setup_directory_paths({}, {});
    }

    void makePlugin() {
        plugin = std::make_unique<app::PluginAvi>(&context);
        plugin->onLoad();
    }
    std::shared_ptr<app::AviWorkspace> workspace(const DeviceID& id) {
        return plugin->getWorkspace<app::AviWorkspace>(id);
    }
    // Opens a device (the first one opened is selected) whose files are fakes.
    void open(const DeviceID& id, float rate = 30.0f) {
        context.addDevice(id, 64, 48, rate);
        plugin->deviceOpened(id);
        workspace(id)->createFile = writer.factory();
    }
    void frame(const DeviceID& id) { plugin->deviceImageReady(id, picture.frame); }
    app_test::FakeMenuButton& button(const char* group, const char* name) {
        return context.window
            ->buttons[{key("AviCapture/AviCapture"), helper::utf8_to_wstring(group), key(name)}];
    }
    app_test::FakeMenuListButton& codecList() {
        return context.window
            ->list_buttons[{key("AviCapture/AviCapture"), L"Settings", key("AviCapture/Codec")}];
    }
    void click(const char* group, const char* name) {
        auto& b = button(group, name);
        b.onClick(&b);
    }
    // Enabled states of Start, Pause, Stop, Settings, File name, Codec.
    std::vector<bool> enabled() {
        return {button("General", "AviCapture/Start").enabled,
                button("General", "AviCapture/Pause").enabled,
                button("General", "AviCapture/Stop").enabled,
                button("Settings", "AviCapture/Settings").enabled,
                button("Settings", "AviCapture/Filename").enabled,
                codecList().enabled};
    }
    bool recording(const DeviceID& id) {
        const auto w = workspace(id);
        std::lock_guard lock(w->workspaceMutex);
        return w->recording;
    }
    bool paused(const DeviceID& id) {
        const auto w = workspace(id);
        std::lock_guard lock(w->workspaceMutex);
        return w->paused;
    }
    std::filesystem::path settingsFile() const {
        return application::data_path() / "avi-settings.json";
    }

    TempFolder home;
    ScopedEnv homeEnv{"HOME", home.path().string()};
    ScopedEnv configEnv{"XDG_CONFIG_HOME", std::nullopt};
    std::filesystem::path videos;
    std::shared_ptr<DialogApplicationContext> application =
        std::make_shared<DialogApplicationContext>();
    FakePluginContext context;
    FakeWriter writer;
    Picture picture{64, 48};
    std::unique_ptr<app::PluginAvi> plugin;
    const DeviceID cam{L"Cam", L"1"};
    const DeviceID other{L"Other", L"2"};
};

TEST_F(PluginAviTest, DefaultSettingsAndTheirFile) {
    makePlugin();
    EXPECT_EQ(plugin->getStringValue(L"codec"), L"H264");
    EXPECT_EQ(plugin->getIntValue(L"quality"), 75);
    EXPECT_FALSE(plugin->getBoolValue(L"hardwareEncoding"));
    EXPECT_EQ(plugin->getStringValue(L"directory"), helper::to_wstring(videos));
    EXPECT_FALSE(std::filesystem::exists(settingsFile())) << "written at destruction only";
    plugin.reset();
    const auto stored = nlohmann::json::parse(helper::load_text_file(settingsFile()));
    const auto& parameters = stored.at("paramaters");
    EXPECT_EQ(parameters.size(), 4u);
    EXPECT_EQ(parameters.at("codec").at("value"), "H264");
    EXPECT_EQ(parameters.at("quality").at("value"), 75);
    EXPECT_EQ(parameters.at("hardwareEncoding").at("value"), false);
    EXPECT_EQ(parameters.at("directory").at("value"), videos.string());
}

// A quality of 150 in the file reads as 100 (and is written back so); a new codec description
// still starts at 75, and the dock shows the 75 the recording is made with.
TEST_F(PluginAviTest, SettingsFileRoundTrip) {
    {
        makePlugin();
        plugin->setStringValue(L"codec", L"H265");
        plugin->setValue(L"hardwareEncoding", true);
        plugin.reset();
    }
    auto stored = nlohmann::json::parse(helper::load_text_file(settingsFile()));
    stored["paramaters"]["quality"]["value"] = 150;
    stored["paramaters"]["directory"]["value"] = home.path().string();
    helper::save_text_file(settingsFile(), stored.dump(4));

    makePlugin();
    EXPECT_EQ(plugin->getIntValue(L"quality"), 100);
    EXPECT_EQ(plugin->getStringValue(L"codec"), L"H265");
    EXPECT_TRUE(plugin->getBoolValue(L"hardwareEncoding"));
    EXPECT_EQ(codecList().selected, L"H265");
    open(cam);
    EXPECT_EQ(workspace(cam)->aviCodec->name, "H265");
    EXPECT_EQ(workspace(cam)->aviCodec->quality, 75);
    EXPECT_EQ(workspace(cam)->targetPath, home.path() / "video.avi");
    plugin->showSettings();
    ASSERT_EQ(context.docks.size(), 1u);
    const auto quality = context.docks[0]->row<test_fakes::FakeRangeRow>(
        helper::wstring_to_utf8(key("AviCapture/Quality")));
    ASSERT_NE(quality, nullptr);
    EXPECT_EQ(quality->value, 75);
    plugin.reset();
    stored = nlohmann::json::parse(helper::load_text_file(settingsFile()));
    EXPECT_EQ(stored["paramaters"]["quality"]["value"], 100);
}

TEST_F(PluginAviTest, UnreadableSettingsFileKeepsTheDefaults) {
    helper::save_text_file(settingsFile(), "{ not json");
    LogCapture log;
    makePlugin();
    EXPECT_EQ(plugin->getStringValue(L"codec"), L"H264");
    EXPECT_EQ(plugin->getIntValue(L"quality"), 75);
}

TEST_F(PluginAviTest, RibbonTab) {
    makePlugin();
    const std::pair<const char*, const char*> images[] = {
        {"AviCapture/Start", "start_capture.png"},
        {"AviCapture/Pause", "pause.png"},
        {"AviCapture/Stop", "stop.png"},
    };
    for (const auto& [name, image] : images) {
        EXPECT_EQ(button("General", name).image, helper::utf8_to_wstring(image)) << name;
    }
    EXPECT_EQ(button("Settings", "AviCapture/Settings").image, L"Settings.png");
    EXPECT_EQ(button("Settings", "AviCapture/Filename").image, L"filename.png");
    EXPECT_TRUE(button("General", "AviCapture/Pause").checkable);
    EXPECT_EQ(codecList().image, L"codec.png");
    EXPECT_EQ(codecList().entries, (std::vector<std::wstring>{L"H264", L"H265"}));
    EXPECT_EQ(codecList().selected, L"H264");
    EXPECT_EQ(context.window->buttons.size(), 5u);
    EXPECT_EQ(key("AviCapture/AviCapture"), L"Recording");
}

// The controls follow the selected device's state: none, Idle, Recording, Paused.
TEST_F(PluginAviTest, ControlsFollowTheState) {
    makePlugin();
    plugin->updateUi();
    EXPECT_EQ(enabled(), std::vector<bool>(6, false)) << "no device";
    open(cam);
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, true, true, true}));
    click("General", "AviCapture/Start");
    EXPECT_EQ(enabled(), (std::vector<bool>{false, true, true, true, false, false}));
    EXPECT_FALSE(button("General", "AviCapture/Pause").checked);
    click("General", "AviCapture/Pause");
    EXPECT_TRUE(button("General", "AviCapture/Pause").checked);
    click("General", "AviCapture/Stop");
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, true, true, true}));
    EXPECT_FALSE(button("General", "AviCapture/Pause").checked);
}

// Start arms (no question without a file), the first frame creates the file at the device's
// frame rate, Pause twice resumes, Stop finishes the file; Pause outside a recording does
// nothing.
TEST_F(PluginAviTest, StartPauseStop) {
    makePlugin();
    open(cam, 15.0f);
    plugin->pauseCapture();
    EXPECT_FALSE(paused(cam)) << "pause outside a recording";
    plugin->startCapture();
    EXPECT_TRUE(context.window->questions.empty());
    EXPECT_TRUE(recording(cam));
    EXPECT_TRUE(writer.made.empty());
    frame(cam);
    ASSERT_EQ(writer.made.size(), 1u);
    EXPECT_EQ(writer.made[0].fps, 15.0f);
    EXPECT_EQ(writer.made[0].path, videos / "video.mp4");
    plugin->pauseCapture();
    frame(cam);
    plugin->pauseCapture();
    frame(cam);
    EXPECT_FALSE(paused(cam));
    plugin->pauseCapture();
    plugin->stopCapture();
    EXPECT_FALSE(recording(cam));
    EXPECT_FALSE(paused(cam)) << "stop while paused clears paused";
    EXPECT_EQ(writer.files[0]->frames.size(), 2u);
    EXPECT_EQ(writer.files[0]->closes, 1);
}

// The question concerns the file that will be written: the ".mp4" beside a stored ".avi".
TEST_F(PluginAviTest, OverwriteQuestionChecksTheMp4File) {
    makePlugin();
    open(cam);
    {
        std::lock_guard lock(workspace(cam)->workspaceMutex);
        workspace(cam)->targetPath = videos / "clip.avi";
    }
    std::ofstream(videos / "clip.avi") << "not ours";
    plugin->startCapture();
    EXPECT_TRUE(context.window->questions.empty()) << "an .avi file is not overwritten";
    plugin->stopCapture();

    std::ofstream(videos / "clip.mp4") << "earlier video";
    context.window->answer = false;
    plugin->startCapture();
    ASSERT_EQ(context.window->questions.size(), 1u);
    EXPECT_EQ(context.window->questions[0].title, L"Info");
    EXPECT_EQ(context.window->questions[0].text,
              L"The file clip.mp4 does already exist. Do you really want to overwrite this "
              L"previously recorded video?");
    EXPECT_FALSE(recording(cam));

    context.window->answer = true;
    plugin->startCapture();
    EXPECT_TRUE(recording(cam));
    context.window = nullptr; // without a main window the answer counts as yes
    plugin->stopCapture();
    plugin->startCapture();
    EXPECT_TRUE(recording(cam));
}

TEST_F(PluginAviTest, ButtonsActOnTheSelectedDeviceOnly) {
    makePlugin();
    open(cam);
    open(other);
    plugin->startCapture();
    EXPECT_TRUE(recording(cam));
    EXPECT_FALSE(recording(other));
    frame(cam);
    frame(other);
    context.selected = other;
    plugin->startCapture();
    plugin->stopCapture();
    EXPECT_FALSE(recording(other));
    EXPECT_TRUE(recording(cam)) << "the other device goes on recording";
    frame(cam);
    EXPECT_EQ(writer.files.at(0)->frames.size(), 2u);
}

TEST_F(PluginAviTest, AFileBeingRecordedIsNotTakenBySecondRecording) {
    makePlugin();
    open(cam);
    open(other);
    plugin->startCapture();
    frame(cam);
    std::ofstream(videos / "video.mp4") << "being recorded"; // the writer's file is a fake
    std::filesystem::create_hard_link(videos / "video.mp4", videos / "hard.mp4");
    std::filesystem::create_symlink(videos / "video.mp4", videos / "soft.mp4");
    std::ofstream(videos / "copy.mp4") << "being recorded";

    // The same file by the same name, by other names (another spelling, a symbolic link, a hard
    // link), and different files.
    const struct {
        std::filesystem::path target;
        const wchar_t* refused; // the name the user is told of; null: the recording starts
    } targets[] = {
        {videos / "video.avi", L"video.mp4"}, {videos / "." / "video.mp4", L"video.mp4"},
        {videos / "soft.avi", L"soft.mp4"},   {videos / "hard.mp4", L"hard.mp4"},
        {videos / "other.mp4", nullptr},      {videos / "copy.mp4", nullptr},
    };
    for (const auto& [target, refused] : targets) {
        SCOPED_TRACE(target.string());
        context.window->questions.clear();
        context.window->messages.clear();
        context.window->answer = true;
        {
            std::lock_guard lock(workspace(other)->workspaceMutex);
            workspace(other)->targetPath = target;
        }
        context.selected = other;
        click("General", "AviCapture/Start");
        EXPECT_EQ(recording(other), refused == nullptr);
        if (!refused) {
            EXPECT_TRUE(context.window->messages.empty());
            click("General", "AviCapture/Stop");
            continue;
        }
        EXPECT_TRUE(context.window->questions.empty()) << "no overwrite question for it";
        ASSERT_EQ(context.window->messages.size(), 1u);
        EXPECT_EQ(context.window->messages[0].text,
                  L"The file " + std::wstring(refused) +
                      L" is being recorded by Cam (1). Choose another file name for this "
                      L"recording.");
        EXPECT_TRUE(button("General", "AviCapture/Start").enabled);
    }
    context.selected = cam;
    frame(cam);
    EXPECT_TRUE(recording(cam));
    ASSERT_EQ(writer.files.size(), 1u) << "the first recording alone writes its file";
    EXPECT_EQ(writer.files[0]->frames.size(), 2u);
}

// The name Start checked may lead to another file by the time the first frame opens it: here a
// hard link to the file another view records is swapped in while the overwrite question is
// open. The writer sees which file it opened before it empties it, refuses that one with the
// message Start gives, and the other view's recording keeps every byte and goes on.
TEST_F(PluginAviTest, AFileSwappedForAnotherRecordingsWhileAskingIsRefusedWhenOpened) {
    makePlugin();
    open(cam);
    open(other);
    // Real files, written on the frame's thread.
    workspace(cam)->createFile = &avi_writer::createAviFile;
    workspace(other)->createFile = &avi_writer::createAviFile;
    const std::filesystem::path recorded = videos / "video.mp4";
    const std::filesystem::path taken = videos / "taken.mp4";
    {
        std::lock_guard lock(workspace(other)->workspaceMutex);
        workspace(other)->targetPath = taken;
    }
    std::ofstream(taken) << "an earlier video";

    // More frames than a group of pictures: the file holds its first fragment, not only the
    // header any recording of this size begins with.
    constexpr int recorded_frames = 15;
    click("General", "AviCapture/Start");
    for (int i = 0; i < recorded_frames; ++i) {
        frame(cam);
    }
    ASSERT_TRUE(recording(cam));
    const std::string before = helper::load_text_file(recorded);
    ASSERT_FALSE(before.empty());

    context.selected = other;
    context.window->whileAsking = [&] {
        std::filesystem::remove(taken);
        std::filesystem::create_hard_link(recorded, taken);
    };
    click("General", "AviCapture/Start");
    ASSERT_EQ(context.window->questions.size(), 1u) << "the earlier video is to be overwritten";
    EXPECT_TRUE(context.window->messages.empty()) << "Start found a file of its own";
    EXPECT_TRUE(recording(other));

    LogCapture log;
    frame(other);
    EXPECT_FALSE(recording(other));
    const std::string after = helper::load_text_file(recorded);
    EXPECT_EQ(after.size(), before.size()) << "the other view's file is untouched";
    EXPECT_TRUE(after == before) << "the other view's file is untouched";
    plugin->runTimeouts(app::TimeoutController::now());
    ASSERT_EQ(context.window->messages.size(), 1u);
    EXPECT_EQ(context.window->messages[0].title, L"Info");
    EXPECT_EQ(context.window->messages[0].text,
              L"The file taken.mp4 is being recorded by Cam (1). Choose another file name for "
              L"this recording.");
    EXPECT_TRUE(button("General", "AviCapture/Start").enabled);

    // The first recording goes on into its file, whole.
    frame(cam);
    context.selected = cam;
    click("General", "AviCapture/Stop");
    EXPECT_TRUE(context.window->messages.size() == 1u);
    EXPECT_EQ(probeVideo(recorded).frames, recorded_frames + 1);
}

// The frame that opens a file never waits for another recording's lock while it holds its own
// workspace's: a thread taking the two the other way round (the other device's frame as it
// opens its file) would then wait for it for ever, and the plug-in lock would be all that keeps
// them apart. Here the other recording's lock is held while the first frame of a recording comes
// in: the frame may wait for it, but not with its own workspace locked.
TEST_F(PluginAviTest, AFrameWaitingForAnotherRecordingsLockHoldsNoneOfItsOwn) {
    makePlugin();
    open(cam);
    open(other);
    // A real file, so that what the writer opened is checked against the other recordings.
    workspace(cam)->createFile = &avi_writer::createAviFile;
    click("General", "AviCapture/Start");
    const auto own = workspace(cam);

    std::unique_lock held(workspace(other)->workspaceMutex);
    std::atomic<pid_t> streaming{0};
    std::thread stream([&] {
        streaming = test_support::current_thread_id();
        frame(cam);
    });
    // The frame cannot be done while the other lock is held: it goes to sleep on a lock, however
    // long it takes to get there.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool asleep = false;
    while (!asleep && std::chrono::steady_clock::now() < end) {
        asleep = streaming != 0 && test_support::waits_on_lock(streaming);
        std::this_thread::yield();
    }
    const bool ownFree = own->workspaceMutex.try_lock();
    if (ownFree) {
        own->workspaceMutex.unlock();
    }
    held.unlock();
    stream.join();
    EXPECT_TRUE(asleep) << "the frame was not seen waiting";
    EXPECT_TRUE(ownFree) << "the frame waits for the other lock with its own workspace locked";
    EXPECT_TRUE(recording(cam));
    EXPECT_TRUE(std::filesystem::exists(videos / "video.mp4")) << "the frame opened its file";
}

// Start knows a recording's file by what it opened, not only by its name: a file another view
// records that was renamed since is still refused.
TEST_F(PluginAviTest, AFileBeingRecordedIsKnownAfterItWasRenamed) {
    makePlugin();
    open(cam);
    open(other);
    workspace(cam)->createFile = &avi_writer::createAviFile;
    click("General", "AviCapture/Start");
    frame(cam);
    std::filesystem::rename(videos / "video.mp4", videos / "renamed.mp4");
    {
        std::lock_guard lock(workspace(other)->workspaceMutex);
        workspace(other)->targetPath = videos / "renamed.mp4";
    }
    context.selected = other;
    click("General", "AviCapture/Start");
    EXPECT_FALSE(recording(other));
    EXPECT_TRUE(context.window->questions.empty());
    ASSERT_EQ(context.window->messages.size(), 1u);
    EXPECT_EQ(context.window->messages[0].text,
              L"The file renamed.mp4 is being recorded by Cam (1). Choose another file name for "
              L"this recording.");
}

// A video file that is a FIFO or a device, itself or through a link, is refused with a message
// before the overwrite question and before anything opens it.
TEST_F(PluginAviTest, ATargetThatIsNotARegularFileIsRefusedBeforeTheQuestion) {
    makePlugin();
    open(cam);
    const std::filesystem::path nodes = home.path() / "nodes";
    std::filesystem::create_directories(nodes);
    ASSERT_TRUE(make_fifo(nodes / "fifo"));
    std::filesystem::create_symlink(nodes / "fifo", videos / "link.mp4");
    ASSERT_TRUE(make_fifo(videos / "fifo.mp4"));
    std::vector<std::filesystem::path> targets{videos / "fifo.avi", videos / "link.mp4"};
    // A device node of the test's own with the numbers of the machine's zero device (root only).
    if (::mknod((nodes / "zero").c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0) {
        std::filesystem::create_symlink(nodes / "zero", videos / "zero.mp4");
        targets.push_back(videos / "zero.mp4");
    }
    for (const auto& target : targets) {
        SCOPED_TRACE(target.string());
        context.window->questions.clear();
        context.window->messages.clear();
        context.window->answer = true;
        {
            std::lock_guard lock(workspace(cam)->workspaceMutex);
            workspace(cam)->targetPath = target;
        }
        click("General", "AviCapture/Start");
        EXPECT_FALSE(recording(cam));
        EXPECT_TRUE(context.window->questions.empty());
        ASSERT_EQ(context.window->messages.size(), 1u);
        std::filesystem::path written = target;
        written.replace_extension(".mp4");
        EXPECT_EQ(context.window->messages[0].text,
                  L"The file " + written.filename().wstring() +
                      L" is not a regular file: no video can be recorded into it. Choose another "
                      L"file name for this recording.");
    }
    EXPECT_TRUE(std::filesystem::is_fifo(videos / "fifo.mp4"));
    EXPECT_TRUE(std::filesystem::is_fifo(nodes / "fifo"));
    EXPECT_TRUE(writer.files.empty());
}

TEST_F(PluginAviTest, FileNameFromTheSaveDialog) {
    makePlugin();
    plugin->setFilename();
    EXPECT_TRUE(application->dialogs.empty()) << "no device: only the controls are refreshed";
    open(cam);
    plugin->showSettings();
    application->chosen = helper::to_wstring(home.path() / "clips" / "run.avi");
    plugin->setFilename();
    ASSERT_EQ(application->dialogs.size(), 1u);
    EXPECT_EQ(application->dialogs[0].caption, L"Save AVI...");
    EXPECT_EQ(application->dialogs[0].label, L"Video Files");
    EXPECT_EQ(application->dialogs[0].filters, (application::FileFilters{{L"MP4", L".mp4"}}));
    EXPECT_EQ(application->dialogs[0].folder, helper::to_wstring(videos));
    EXPECT_EQ(workspace(cam)->targetPath, home.path() / "clips" / "run.avi");
    EXPECT_EQ(plugin->getStringValue(L"directory"), helper::to_wstring(home.path() / "clips"));
    // The dock shows the file that is written: the writer makes an ".mp4" file.
    EXPECT_EQ(context.docks[0]->filenameRow->text,
              helper::to_wstring(home.path() / "clips" / "run.mp4"));

    application->chosen.clear(); // cancelled: nothing changes
    plugin->setFilename();
    EXPECT_EQ(workspace(cam)->targetPath, home.path() / "clips" / "run.avi");
}

TEST_F(PluginAviTest, CodecChoice) {
    makePlugin();
    plugin->setCodec(L"H265");
    EXPECT_EQ(plugin->getStringValue(L"codec"), L"H264") << "no device: not stored";
    open(cam);
    plugin->showSettings();
    codecList().onSelectedItemChanged(&codecList(), L"H265", 1);
    EXPECT_EQ(plugin->getStringValue(L"codec"), L"H265");
    EXPECT_EQ(workspace(cam)->aviCodec->name, "H265");
    EXPECT_EQ(workspace(cam)->aviCodec->kind, 1);
    EXPECT_EQ(workspace(cam)->targetPath, videos / "video.mp4");
    EXPECT_EQ(context.docks[0]->filenameRow->text, helper::to_wstring(videos / "video.mp4"));

    plugin->setCodecQuality(40);
    plugin->setCodecHardwareEncoding(true);
    EXPECT_EQ(workspace(cam)->aviCodec->quality, 40);
    EXPECT_TRUE(workspace(cam)->aviCodec->hardwareEncoding);
    EXPECT_EQ(plugin->getIntValue(L"quality"), 40);
    EXPECT_TRUE(plugin->getBoolValue(L"hardwareEncoding"));
}

// The ribbon's Codec list and the dock's Codec row always show the choice the recording is made
// with, whichever of the two made it.
TEST_F(PluginAviTest, RibbonAndDockShowTheSameCodec) {
    makePlugin();
    open(cam);
    click("Settings", "AviCapture/Settings");
    ASSERT_EQ(context.docks.size(), 1u);
    const auto row = context.docks[0]->row<test_fakes::FakeListRow>(
        helper::wstring_to_utf8(key("AviCapture/Codec")));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->value(), L"H264");

    codecList().onSelectedItemChanged(&codecList(), L"H265", 1);
    EXPECT_EQ(workspace(cam)->aviCodec->name, "H265");
    EXPECT_EQ(row->value(), L"H265");
    EXPECT_EQ(codecList().selected, L"H265");

    row->edit(L"H264");
    EXPECT_EQ(workspace(cam)->aviCodec->name, "H264");
    EXPECT_EQ(codecList().selected, L"H264");
    EXPECT_EQ(row->value(), L"H264");
    EXPECT_EQ(plugin->getStringValue(L"codec"), L"H264");
}

// Two devices recorded differently: selecting one shows its file, codec, quality and hardware
// wish at once, in the dock and on the ribbon, without changing any recording; Start then
// records into exactly the file, and with the codec, that the dock shows.
TEST_F(PluginAviTest, TheControlsShowTheSelectedDevicesRecording) {
    makePlugin();
    open(cam);
    open(other);
    plugin->showSettings();
    SettingsDock& dock = *context.docks[0];
    const auto codecRow =
        dock.row<test_fakes::FakeListRow>(helper::wstring_to_utf8(key("AviCapture/Codec")));
    const auto qualityRow =
        dock.row<test_fakes::FakeRangeRow>(helper::wstring_to_utf8(key("AviCapture/Quality")));
    const auto hardwareRow = dock.row<test_fakes::FakeSwitchRow>(
        helper::wstring_to_utf8(key("AviCapture/HardwareEncoding")));
    ASSERT_TRUE(codecRow && qualityRow && hardwareRow);

    // The first device (selected) records H.265 at quality 40 into a file of its own.
    application->chosen = helper::to_wstring(videos / "same.mp4");
    plugin->setFilename();
    codecList().onSelectedItemChanged(&codecList(), L"H265", 1);
    qualityRow->edit(40);
    hardwareRow->edit(true);

    struct Shown {
        std::wstring file, codec, ribbon;
        int quality;
        bool hardware;
    };
    const auto shown = [&] {
        return Shown{dock.filenameRow->text, codecRow->value(), codecList().selected,
                     qualityRow->value, hardwareRow->value};
    };
    const auto select = [&](const DeviceID& id) {
        context.selected = id; // as the main view controller does on a click into a view
        plugin->selectedDeviceChanged(id);
        plugin->updateUi();
    };
    struct Case {
        const DeviceID& id;
        std::filesystem::path file;
        const wchar_t* codec;
        int quality;
        bool hardware;
    };
    const Case cases[] = {{other, videos / "video.mp4", L"H264", 75, false},
                          {cam, videos / "same.mp4", L"H265", 40, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(helper::wstring_to_utf8(c.id.uniqueName()));
        select(c.id);
        const Shown now = shown();
        EXPECT_EQ(now.file, helper::to_wstring(c.file));
        EXPECT_EQ(now.codec, c.codec);
        EXPECT_EQ(now.ribbon, c.codec);
        EXPECT_EQ(now.quality, c.quality);
        EXPECT_EQ(now.hardware, c.hardware);
        const auto w = workspace(c.id);
        EXPECT_EQ(w->aviCodec->name, helper::wstring_to_utf8(c.codec)) << "showing changes nothing";
        EXPECT_EQ(w->aviCodec->quality, c.quality);
    }
    EXPECT_EQ(plugin->getStringValue(L"codec"), L"H265") << "the last choice stays stored";
    EXPECT_EQ(plugin->getIntValue(L"quality"), 40);

    for (const Case& c : cases) {
        SCOPED_TRACE(helper::wstring_to_utf8(c.id.uniqueName()));
        select(c.id);
        click("General", "AviCapture/Start");
        frame(c.id);
        ASSERT_FALSE(writer.made.empty());
        EXPECT_EQ(helper::to_wstring(writer.made.back().path), shown().file);
        EXPECT_EQ(helper::utf8_to_wstring(writer.made.back().codec), shown().codec);
        EXPECT_EQ(writer.made.back().quality, shown().quality);
    }
    EXPECT_EQ(writer.made.size(), 2u);
}

// Codec names only an edited settings file can hold: the other known ones record H.264, an
// unknown one leaves the workspace's codec and is logged, never thrown at the device's opening.
TEST_F(PluginAviTest, CodecSettingFromAnEditedFile) {
    makePlugin();
    plugin->setStringValue(L"codec", L"WMV3");
    open(cam);
    EXPECT_EQ(workspace(cam)->aviCodec->name, "WMV3");
    plugin->setStringValue(L"codec", L"XVID");
    LogCapture log;
    EXPECT_NO_THROW(open(other));
    EXPECT_EQ(workspace(other)->aviCodec->name, "H264");
    EXPECT_TRUE(log.contains("AviCodec::AviCodec: Unknown codec name XVID"));
}

TEST_F(PluginAviTest, SettingsDock) {
    makePlugin();
    open(cam);
    click("Settings", "AviCapture/Settings");
    ASSERT_EQ(context.docks.size(), 1u);
    EXPECT_EQ(context.dockTitles, (std::vector<std::wstring>{L"Avi Settings"}));
    SettingsDock& dock = *context.docks[0];
    const std::string group = helper::wstring_to_utf8(key("AviCapture/Settings"));
    EXPECT_EQ(dock.labels(), (std::vector<std::string>{
                                 helper::wstring_to_utf8(key("AviCapture/Codec")),
                                 helper::wstring_to_utf8(key("AviCapture/Quality")),
                                 helper::wstring_to_utf8(key("AviCapture/HardwareEncoding"))}));
    EXPECT_EQ(dock.filenameRow->text, helper::to_wstring(videos / "video.mp4"));
    EXPECT_EQ(dock.selected, key("AviCapture/Settings"));
    EXPECT_EQ(dock.calls.back(), "focus");
    const auto quality =
        dock.row<test_fakes::FakeRangeRow>(helper::wstring_to_utf8(key("AviCapture/Quality")));
    ASSERT_NE(quality, nullptr);
    EXPECT_EQ(quality->page, "Config");
    EXPECT_EQ(quality->group, group);
    EXPECT_EQ(quality->minimum, 0);
    EXPECT_EQ(quality->maximum, 100);
    quality->setValue(55);
    EXPECT_EQ(workspace(cam)->aviCodec->quality, 55);

    // Rows are locked while recording.
    plugin->startCapture();
    plugin->updateUi();
    EXPECT_FALSE(dock.filenameRow->enabled);
    EXPECT_FALSE(quality->enabled);
    plugin->stopCapture();
    plugin->updateUi();
    EXPECT_TRUE(quality->enabled);

    // A second click only raises the open dock; closed by the user, it is built anew.
    click("Settings", "AviCapture/Settings");
    EXPECT_EQ(context.docks.size(), 1u);
    dock.close();
    click("Settings", "AviCapture/Settings");
    EXPECT_EQ(context.docks.size(), 2u);

    // Without a selected device the dock closes.
    context.selected = {};
    plugin->updateUi();
    EXPECT_TRUE(context.docks[1]->closed);
    EXPECT_FALSE(button("Settings", "AviCapture/Settings").enabled);
}

// Replacing the selected device: the old one's recording is finished and the new device starts
// with a fresh workspace.
TEST_F(PluginAviTest, ReplacedDeviceStartsFresh) {
    makePlugin();
    open(cam);
    plugin->startCapture();
    frame(cam);
    const auto file = writer.files.at(0);
    plugin->beginDeviceUpdate();
    plugin->deviceClosed(cam);
    EXPECT_EQ(file->closes, 1);
    EXPECT_TRUE(plugin->workspace_map.empty());
    ASSERT_NE(plugin->spareWorkspace, nullptr);
    plugin->deviceUpdated(other);
    EXPECT_EQ(workspace(other), plugin->spareWorkspace);
    EXPECT_EQ(workspace(other)->id, other);
    EXPECT_FALSE(recording(other));
    EXPECT_EQ(workspace(other)->targetPath.filename(), "video.avi");
    EXPECT_EQ(workspace(other)->aviCodec->name, "H264");
}

// A recording that fails mid-way tells the user once, on the next tick, and the controls show
// that it has stopped.
TEST_F(PluginAviTest, FailedRecordingIsReportedOnce) {
    makePlugin();
    open(cam);
    writer.failAtFrame = 1;
    plugin->startCapture();
    plugin->updateUi();
    LogCapture log;
    for (int i = 0; i < 4; ++i) {
        frame(cam);
    }
    EXPECT_FALSE(recording(cam));
    EXPECT_TRUE(context.window->messages.empty()) << "not from the streaming thread";
    plugin->runTimeouts(app::TimeoutController::now());
    ASSERT_EQ(context.window->messages.size(), 1u);
    EXPECT_EQ(context.window->messages[0].title, L"Info");
    EXPECT_EQ(context.window->messages[0].text,
              L"The recording was stopped: the video file video.mp4 could not be written "
              L"(Failed to write frame: No space left on device).");
    EXPECT_TRUE(button("General", "AviCapture/Start").enabled);
    plugin->runTimeouts(app::TimeoutController::now());
    EXPECT_EQ(context.window->messages.size(), 1u);
    EXPECT_EQ(writer.files[0]->closes, 1);
}

TEST_F(PluginAviTest, FileThatCannotBeFinishedOnStopIsReported) {
    makePlugin();
    open(cam);
    plugin->startCapture();
    frame(cam);
    writer.files.at(0)->failClose = true;
    LogCapture log;
    EXPECT_NO_THROW(click("General", "AviCapture/Stop"));
    EXPECT_FALSE(recording(cam));
    ASSERT_EQ(context.window->messages.size(), 1u);
    EXPECT_NE(context.window->messages[0].text.find(L"Failed to close file"), std::wstring::npos);
    EXPECT_TRUE(log.contains("PluginAvi::stopCapture: Failed to close file"));
}

TEST_F(PluginAviTest, CloseFinishesOpenFiles) {
    makePlugin();
    open(cam);
    plugin->startCapture();
    frame(cam);
    plugin->onClose();
    EXPECT_EQ(writer.files.at(0)->closes, 1);
    EXPECT_TRUE(plugin->workspace_map.empty());
    EXPECT_EQ(plugin->spareWorkspace, nullptr);
}

} // namespace
