// The docks of the main view controller (histogram, filters, properties, sequence settings and
// timer) and its capture commands (snap, save to sequence), over a fake main window and the
// model with fake cameras.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/property_view_controller.h"
#include "app_core/application_context.h"
#include "app_core/localization.h"
#include "controller_fixture_main.h"
#include "controllers/histogram.h"
#include "fake_application_context.h"
#include "fifo_guard.h"
#include "file_size_limit.h"
#include "helper/folders.h"
#include "log_capture.h"
#include "resource_folder.h"
#include "temp_folder.h"
#include "zorgx/utils.h"

using namespace app_test;
namespace fs = std::filesystem;

namespace {

// Waits until the condition holds, at most `limit`: work on other threads is awaited by its
// result, never by a fixed time.
template <class Condition, class Limit = std::chrono::seconds>
bool eventually(Condition condition, Limit limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::size_t files_in(const fs::path& folder) {
    std::size_t count = 0;
    if (fs::exists(folder)) {
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) {
            ++count;
        }
    }
    return count;
}

// An image-save dialog that answers with a set file and records its folder.
class SnapContext : public FakeApplicationContext {
public:
    bool filename_dialog(const std::wstring& caption, std::wstring& path,
                         std::wstring& folder) override {
        ++asked;
        asked_caption = caption;
        asked_folder = folder;
        if (answer.empty()) {
            return false;
        }
        path = answer;
        return true;
    }
    int asked = 0;
    std::wstring asked_caption;
    std::wstring asked_folder;
    std::wstring answer;
};

// The image-save worker drops an image while more than ten wait, and a loaded machine writes
// slower than the camera delivers: each frame waits on the streaming thread until every image
// of the sequence queued before it is written, so that all of them reach the folder. Made
// before the first camera opens: the model's events have no lock, so nothing may subscribe
// once a streaming thread can fire them.
class QueuedImages {
public:
    explicit QueuedImages(app::MainModel& model) {
        model.saved_to_sequence +=
            [this](app::IViewBase*, app::VideoDeviceController&, fs::path) { ++written; };
        model.frame_ready += [this](app::IViewBase*, app::VideoDeviceController*,
                                    zor_imagesource::image_descriptor) {
            const app::ImageSequence* const followed = sequence;
            if (followed) {
                eventually([&] { return written >= followed->sequenceFrameCount(); },
                           std::chrono::seconds(60));
            }
            ++frames;
        };
    }
    // The sequence whose images the frames wait for; before it is set, frames pass freely.
    void follow(const app::ImageSequence& followed) { sequence = &followed; }

    std::atomic<std::uint32_t> written{0};
    // Frames that have passed the wait. A frame's sequence image is saved after its handlers
    // have run, on the same thread: once the count has grown by two since some moment, the
    // first of those two frames has been handed to the sequence since then.
    std::atomic<std::uint64_t> frames{0};

private:
    std::atomic<const app::ImageSequence*> sequence{nullptr};
};

class DockTest : public ControllerTest {
protected:
    void SetUp() override {
        helper::setup_directory_paths(fs::path(CALIQO_SOURCE_DIR) / "data", {});
        Localization::setLanguage(L"en-US");
        ControllerTest::SetUp();
        application::set_context(context);
    }
    void TearDown() override {
        ControllerTest::TearDown();
        application::set_context(nullptr);
        Localization::reset();
        helper::setup_directory_paths({}, {});
    }
    app::Histogram& histogram() { return *model->selected->histogram(); }
    // Sets the selected device's sequence to save PNG images into `folder` (made here) without a
    // pause between them, ending after `frames` images.
    void sequence_into(const fs::path& folder, int frames) {
        fs::create_directories(folder);
        auto data = model->selected->sequence.getData();
        data.targetDirectory = folder.wstring();
        data.imageFiletype = L"PNG";
        data.intervallSeconds = 0;
        data.endAfterFramesEnabled = true;
        data.endFrames = frames;
        model->selected->sequence.setData(data);
    }
    // Subscribes the wait for queued images; call it before the first camera opens. It lives
    // as long as the fixture, past the model's last frame.
    QueuedImages& wait_for_queued_images() {
        queued = std::make_unique<QueuedImages>(*model);
        return *queued;
    }
    std::shared_ptr<SnapContext> context = std::make_shared<SnapContext>();
    std::unique_ptr<QueuedImages> queued;
    // The plug-ins draw their overlays into saved images with the program's fonts and pictures.
    ScopedResourceFolder resources{build_data_folder()};
};

} // namespace

// --- histogram and filters ---------------------------------------------------------------------

TEST_F(DockTest, TheHistogramDockEditsTheSelectedDevicesSettings) {
    // Without a device the dock's choices change nothing.
    window->onShowHistogram(window.get());
    ASSERT_TRUE(window->histogram);
    window->histogram->onDisplayModeChanged(window->histogram.get(), L"Logarithmic");

    open(L"A (1)");
    window->onShowHistogram(window.get()); // a second opening adds no handlers
    EXPECT_EQ(window->histogram->onDisplayModeChanged.size(), 1u);
    EXPECT_EQ(window->histogram->onDrawHistogram.size(), 1u);
    window->histogram->onDisplayModeChanged(window->histogram.get(), L"Logarithmic");
    window->histogram->onChannelsChanged(window->histogram.get(), L"G");
    window->histogram->onShowZerosChanged(window->histogram.get(), true);
    EXPECT_EQ(histogram().displayMode(), L"Logarithmic");
    EXPECT_EQ(histogram().channelsMode(), L"G");
    EXPECT_TRUE(histogram().showZeros());

    // The other device's settings show when it is selected.
    open(L"B (2)");
    EXPECT_EQ(window->histogram->display_mode, L"Linear");
    model->select_device({L"A", L"1"});
    EXPECT_EQ(window->histogram->display_mode, L"Logarithmic");
    EXPECT_EQ(window->histogram->channels, L"G");

    // Without a selected device the dock closes.
    window->onCloseDevice(window.get());
    window->onCloseDevice(window.get());
    EXPECT_FALSE(window->histogram);
}

TEST_F(DockTest, OnlyTheSelectedDevicesHistogramIsComputedWhileTheDockIsOpen) {
    configure = [](test_fakes::FakeThreadedSource& s) {
        s.formats = {test_fakes::make_format(zor_imagesource::image_type::MONO8, 64, 48),
                     test_fakes::make_format(zor_imagesource::image_type::RGB32, 64, 48)};
    };
    open(L"A (1)");
    // Frames are handed in by the test alone.
    sources.at(L"A (1)")->set_sending(false);
    const auto device = model->device();
    // Frames handed in before, with the real clock, are long past on the test's clock.
    static std::int64_t histogram_now;
    histogram_now = zorgx::millisecs() + 1000000;
    histogram().clock = [] { return histogram_now; };
    // A mono format of a camera that offers colour as well.
    model->set_videoformat(zor_imagesource::image_type::MONO8, {64, 48});
    std::vector<std::uint8_t> pixels(64 * 48, 100);
    const zor_imagesource::image_descriptor frame{
        zor_imagesource::image_type::MONO8, 64, 48, 64, false, pixels.data()};
    // Dock closed: nothing is computed and nothing is posted.
    const std::size_t jobs = controller->timeoutCount();
    controller->updateHistogram(device.get(), frame);
    EXPECT_EQ(controller->timeoutCount(), jobs);

    window->onShowHistogram(window.get());
    auto dock = window->histogram;
    histogram_now += 100;
    controller->updateHistogram(device.get(), frame);
    EXPECT_EQ(dock->redraws, 1);
    // Within 100 ms of the last computation nothing happens.
    histogram_now += 99;
    controller->updateHistogram(device.get(), frame);
    EXPECT_EQ(dock->redraws, 1);
    histogram_now += 1;
    controller->updateHistogram(device.get(), frame);
    EXPECT_EQ(dock->redraws, 2);
    // The channel choices follow on the next tick: a mono format of a camera offering colour.
    controller->update();
    EXPECT_EQ(dock->ui_updates, 2);
    EXPECT_FALSE(dock->colour);
    EXPECT_TRUE(dock->available);
}

TEST_F(DockTest, TheFilterDockShowsTheRowsOfAnEnabledFilter) {
    open(L"A (1)");
    window->onShowFilterView(window.get());
    window->onShowFilterView(window.get());
    auto dock = window->filters;
    ASSERT_TRUE(dock);
    EXPECT_EQ(dock->items, (std::vector<std::wstring>{L"Invert", L"Sobel", L"BrightnessContrast",
                                                      L"Perspective Correction", L"Vignetting"}));
    EXPECT_EQ(dock->onEnabledChanged.size(), 1u);
    EXPECT_EQ(dock->enabled, model->device()->live_filters.pipeline.active);
    dock->setSelectedItem(L"Sobel");
    EXPECT_TRUE(dock->parameters.empty());
    dock->onEnabledChanged(dock.get(), true);
    const auto& sobel = model->device()->live_filters.pipeline.filters[1];
    EXPECT_TRUE(sobel->enabled());
    EXPECT_EQ(dock->parameters, sobel->parameterList);
    EXPECT_TRUE(dock->enabled_switch);
    dock->onEnabledChanged(dock.get(), false);
    EXPECT_FALSE(sobel->enabled());
    EXPECT_TRUE(dock->parameters.empty());
    EXPECT_FALSE(dock->enabled_switch);
}

// --- properties --------------------------------------------------------------------------------

TEST_F(DockTest, ThePropertyDockHasOneControllerUntilItCloses) {
    window->onShowSettings(window.get(), L"");
    EXPECT_FALSE(window->properties); // no device, no dock
    open(L"A (1)");
    window->onShowSettings(window.get(), L"");
    ASSERT_TRUE(window->properties);
    const auto first = controller->property_view_controller;
    ASSERT_TRUE(first);
    window->onShowSettings(window.get(), L"");
    EXPECT_EQ(controller->property_view_controller, first);
    EXPECT_EQ(window->properties->onClose.size(), 1u);

    window->closePropertyView(); // the user closes the dock
    EXPECT_FALSE(controller->property_view_controller);
    window->onShowSettings(window.get(), L"");
    ASSERT_TRUE(controller->property_view_controller);
    EXPECT_NE(controller->property_view_controller, first);

    // Closing the last device closes every dock and ends the property controller.
    window->onShowSequenceSettings(window.get());
    window->onShowSequenceTimer(window.get());
    window->onCloseDevice(window.get());
    EXPECT_FALSE(controller->property_view_controller);
    EXPECT_FALSE(window->properties);
    EXPECT_FALSE(window->sequence_settings);
    EXPECT_FALSE(window->sequence_timer);
}

// --- sequence settings and timer ---------------------------------------------------------------

TEST_F(DockTest, SequenceSettingsGoToTheDeviceAndShowInTheTimerAtOnce) {
    open(L"A (1)");
    window->onShowSequenceTimer(window.get());
    auto timer = window->sequence_timer;
    ASSERT_TRUE(timer);
    // The timer's Settings button opens the settings of the selected device.
    timer->onSettings(timer.get());
    auto settings = window->sequence_settings;
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->deviceName, L"A (1)");
    app::SequenceViewData data = settings->data;
    data.intervallMinutes = 1;
    data.intervallSeconds = 30;
    data.filenamePrefix = L"board";
    settings->onDataChanged(settings.get(), data);
    EXPECT_EQ(model->selected->sequence.getData().filenamePrefix, L"board");
    EXPECT_EQ(timer->data.interval, 90u);
    EXPECT_EQ(timer->data.nextFile.rfind(L"board", 0), 0u);
    EXPECT_EQ(timer->data.timeToNext, 0u);
}

TEST_F(DockTest, TheSettingsCannotBeEditedWhileTheSequenceRuns) {
    open(L"A (1)");
    model->selected->sequence.running = true;
    window->onShowSequenceSettings(window.get());
    auto settings = window->sequence_settings;
    EXPECT_FALSE(settings->enabled);
    model->selected->sequence.running = false;
    window->onShowSequenceTimer(window.get());
    window->sequence_timer->onStop(window->sequence_timer.get());
    EXPECT_TRUE(settings->enabled);

    // A run of another device that stops leaves this device's settings locked.
    controller->updateSequenceDocks(true, L"A (1)");
    EXPECT_FALSE(window->sequence_timer->start);
    EXPECT_TRUE(window->sequence_timer->stop);
    controller->updateSequenceDocks(false, L"B (2)");
    EXPECT_FALSE(settings->enabled);
    EXPECT_TRUE(window->sequence_timer->start);
    EXPECT_FALSE(window->sequence_timer->stop);
    controller->updateSequenceDocks(false, L"A (1)");
    EXPECT_TRUE(settings->enabled);
}

TEST_F(DockTest, StartAndStopRunTheSequenceOfTheSelectedDevice) {
    open(L"A (1)");
    sequence_into(home.path() / "run", 3);
    window->onShowSequenceTimer(window.get());
    window->onShowSequenceSettings(window.get());
    now += 5000;
    window->sequence_timer->onStart(window->sequence_timer.get());
    EXPECT_EQ(controller->last_sequence_timer_update, now);
    EXPECT_FALSE(window->sequence_settings->enabled);
    EXPECT_TRUE(eventually([&] { return files_in(home.path() / "run") == 3; }));
    EXPECT_TRUE(eventually([&] { return !model->selected->sequence.imageSequenceISRunning(); }));
}

TEST_F(DockTest, TheTimerAsksBeforeItReplacesSavedImagesAndShowsWhatItDoes) {
    open(L"A (1)");
    auto& sequence = model->selected->sequence;
    const fs::path folder = home.path() / "series";
    sequence_into(folder, 5);
    // Two images saved with "Save to sequence": Image_0.png and Image_1.png.
    for (const char* name : {"Image_0.png", "Image_1.png"}) {
        window->onSaveToSequence(window.get());
        ASSERT_TRUE(eventually([&] {
            return fs::exists(folder / name) && !sequence.imageSequenceISRunning();
        })) << name;
    }
    ASSERT_TRUE(eventually([&] { return !model->image_saver.is_busy(); }));
    controller->update();

    window->onShowSequenceTimer(window.get());
    auto timer = window->sequence_timer;
    EXPECT_EQ(timer->data.nextFile, L"Image_0.png");
    EXPECT_EQ(timer->data.endOfSequence, L"After 5 more frames.");

    // No: nothing starts and nothing is replaced.
    const auto saved = fs::last_write_time(folder / "Image_0.png");
    window->answers = {false};
    timer->onStart(timer.get());
    ASSERT_EQ(window->questions.size(), 1u);
    EXPECT_EQ(window->questions[0].text,
              L"There are files in the directory " + folder.wstring() +
                  L"\\, e.g. Image_0.png, that may be overwritten while saving the image "
                  L"sequence. Continue?");
    EXPECT_FALSE(sequence.imageSequenceISRunning());
    EXPECT_EQ(fs::last_write_time(folder / "Image_0.png"), saved);

    // Yes: five images, and once the run has ended the dock shows the next one at once.
    window->answers = {true};
    timer->onStart(timer.get());
    ASSERT_TRUE(eventually([&] { return !sequence.imageSequenceISRunning(); }));
    ASSERT_TRUE(eventually([&] { return files_in(folder) == 5 && !model->image_saver.is_busy(); }));
    controller->update(); // the stop reaches the docks on the next tick
    EXPECT_EQ(timer->data.nextFile, L"Image_0.png");
    EXPECT_EQ(timer->data.endOfSequence, L"After 5 more frames.");
    EXPECT_TRUE(timer->start);
    EXPECT_FALSE(timer->stop);
}

TEST_F(DockTest, ASequenceThatCannotStartIsReportedAndLeavesTheSettingsEditable) {
    open(L"A (1)");
    auto data = model->selected->sequence.getData();
    data.targetDirectory = (home.path() / "missing").wstring();
    model->selected->sequence.setData(data);
    window->onShowSequenceTimer(window.get());
    window->onShowSequenceSettings(window.get());
    window->sequence_timer->onStart(window->sequence_timer.get());
    EXPECT_FALSE(model->selected->sequence.imageSequenceISRunning());
    EXPECT_TRUE(window->sequence_settings->enabled);
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0].title, L"Error");
    EXPECT_NE(window->messages[0].text.find(L"does not exist"), std::wstring::npos);
}

// --- capture commands --------------------------------------------------------------------------

TEST_F(DockTest, SnappingAsksForAFileAndSavesTheFrame) {
    window->onSnapImage(window.get());
    EXPECT_EQ(context->asked, 0); // no device: no dialog

    open(L"A (1)");
    model->image_directory.clear();
    window->onSnapImage(window.get()); // cancelled
    EXPECT_EQ(context->asked, 1);
    EXPECT_EQ(context->asked_caption, Localization::getString("Messages/SaveImage"));
    EXPECT_EQ(fs::path(context->asked_folder), home.path() / ".local/share");

    const fs::path file = home.path() / "snap.png";
    context->answer = file.wstring();
    window->onSnapImage(window.get());
    ASSERT_TRUE(eventually([&] { return fs::exists(file) && fs::file_size(file) > 0; }));
    EXPECT_TRUE(window->questions.empty());

    // An existing file: No keeps it, Yes replaces it.
    fs::resize_file(file, 0);
    window->answers = {false};
    window->onSnapImage(window.get());
    ASSERT_EQ(window->questions.size(), 1u);
    EXPECT_EQ(window->questions[0].title, L"Warning");
    EXPECT_EQ(window->questions[0].text,
              L"The file snap.png exists already. Do you want to replace it?");
    EXPECT_FALSE(model->image_saver.is_busy());
    EXPECT_EQ(fs::file_size(file), 0u);
    window->answers = {true};
    window->onSnapImage(window.get());
    EXPECT_TRUE(eventually([&] { return fs::file_size(file) > 0; }));
    EXPECT_TRUE(window->messages.empty());
}

TEST_F(DockTest, AFrameThatCannotBeSavedGivesOneErrorBoxAndOneLogLine) {
    open(L"A (1)");
    context->answer = (home.path() / "never.png").wstring();
    // The camera stops delivering: the snap gives up before a file is chosen, and says why.
    sources.at(L"A (1)")->set_sending(false);
    LogCapture log;
    window->onSnapImage(window.get());
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0].title, Localization::getString("Messages/ErrorMessageTitle"));
    EXPECT_EQ(window->messages[0].text, L"The image could not be saved (Snap image timeout.).");
    EXPECT_NE(log.text().find("failed to save image: "), std::string::npos);
    EXPECT_FALSE(fs::exists(home.path() / "never.png"));
}

// A snap whose file is a FIFO or a device, itself or through a link, is refused with the reason
// before the overwrite question: nothing opens it and it stays as it is.
TEST_F(DockTest, ASnapIntoAFifoOrADeviceIsRefusedBeforeTheQuestion) {
    open(L"A (1)");
    const fs::path fifo = home.path() / "fifo.png";
    ASSERT_TRUE(make_fifo(fifo));
    const fs::path link = home.path() / "link.png";
    fs::create_symlink(fifo, link);
    const std::size_t entries = files_in(home.path());
    for (const fs::path& file : {fifo, link}) {
        SCOPED_TRACE(file.string());
        window->messages.clear();
        context->answer = file.wstring();
        window->answers = {true};
        window->onSnapImage(window.get());
        EXPECT_TRUE(window->questions.empty());
        ASSERT_EQ(window->messages.size(), 1u);
        EXPECT_EQ(window->messages[0].text,
                  L"The image " + file.wstring() + L" could not be saved (not a regular file).");
    }
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_TRUE(eventually([&] { return !model->image_saver.is_busy(); }));
    EXPECT_EQ(files_in(home.path()), entries) << "no file was made beside them";
}

// A timed sequence into a folder that takes no more files (a full disk) tells the user once,
// with the first image and the reason; the other images go to the log alone.
TEST_F(DockTest, ASequenceIntoAFullFolderRaisesOneBox) {
    open(L"A (1)");
    auto& sequence = model->selected->sequence;
    const fs::path folder = home.path() / "full";
    sequence_into(folder, 4);
    window->onShowSequenceTimer(window.get());
    LogCapture log;
    {
        const FileSizeLimit full(0);
        window->sequence_timer->onStart(window->sequence_timer.get());
        ASSERT_TRUE(eventually([&] { return !sequence.imageSequenceISRunning(); }));
        ASSERT_TRUE(eventually([&] {
            return log.count("failed to save image: ") == 4 && !model->image_saver.is_busy();
        })) << log.text();
    }
    for (int tick = 0; tick < 3; ++tick) {
        controller->update();
    }
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0].text, L"The image " + (folder / "Image_0.png").wstring() +
                                            L" could not be saved (File too large).");
    EXPECT_EQ(files_in(folder), 0u);
}

TEST_F(DockTest, SaveToSequenceSavesOneImageUnlessASequenceRuns) {
    open(L"A (1)");
    auto data = model->selected->sequence.getData();
    fs::create_directories(home.path() / "single");
    data.targetDirectory = (home.path() / "single").wstring();
    data.imageFiletype = L"PNG";
    model->selected->sequence.setData(data);
    // A sequence that runs, with no frame delivered meanwhile: a frame would make it save an
    // image of its own.
    sources.at(L"A (1)")->set_sending(false);
    model->selected->sequence.running = true;
    window->onSaveToSequence(window.get());
    model->selected->sequence.running = false;
    sources.at(L"A (1)")->set_sending(true);
    window->onSaveToSequence(window.get());
    ASSERT_TRUE(eventually([&] { return files_in(home.path() / "single") == 1; }));
    EXPECT_TRUE(eventually([&] { return !model->selected->sequence.imageSequenceISRunning(); }));
    EXPECT_EQ(files_in(home.path() / "single"), 1u);
}

// --- texts that cannot be filled in ------------------------------------------------------------

namespace {

// The program's English texts, with the device and file messages damaged as a careless
// translator might damage them.
class BadFormatTest : public DockTest {
protected:
    void SetUp() override {
        DockTest::SetUp();
        auto texts = nlohmann::json::parse(
            helper::load_text_file(fs::path(CALIQO_SOURCE_DIR) / "data" / "en-US.json"));
        texts["Messages"]["DeviceLost"] = "The device {1} was lost {:%Q}";
        texts["Messages"]["NoImagesInLiveMode"] = "{0:{1}}";
        texts["Messages"]["FileExists"] = "The file {} {} exists already.";
        helper::save_text_file(languages.path() / "en-US.json", texts.dump());
        helper::setup_directory_paths(languages.path(), {});
        Localization::setLanguage(L"en-US");
    }
    TempFolder languages;
};

} // namespace

// A text the formatting library refuses is shown as it stands, and logged once however often the
// box comes up.
TEST_F(BadFormatTest, ATextThatCannotBeFilledInIsShownAsItStandsAndLoggedOnce) {
    LogCapture log;
    controller->showDeviceLostMessage(L"A (1)");
    controller->showDeviceLostMessage(L"A (1)");
    bool closed = false;
    controller->showNoImagesInLiveModeMessage(L"B (2)", [&] { closed = true; });
    EXPECT_TRUE(closed);

    open(L"A (1)");
    const fs::path file = home.path() / "snap.png";
    helper::save_text_file(file, "old");
    context->answer = file.wstring();
    window->answers = {false};
    window->onSnapImage(window.get());

    ASSERT_EQ(window->messages.size(), 3u);
    EXPECT_EQ(window->messages[0].text, L"The device {1} was lost {:%Q}");
    EXPECT_EQ(window->messages[1].text, L"The device {1} was lost {:%Q}");
    EXPECT_EQ(window->messages[2].text, L"{0:{1}}");
    ASSERT_EQ(window->questions.size(), 1u);
    EXPECT_EQ(window->questions[0].text, L"The file {} {} exists already.");
    EXPECT_EQ(helper::load_text_file(file), "old");

    const auto lines = log.lines();
    for (const char* key :
         {"Messages/DeviceLost", "Messages/NoImagesInLiveMode", "Messages/FileExists"}) {
        const std::string start =
            std::string("error|The text of '") + key + "' cannot be filled in";
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.rfind(start, 0) == 0; }),
                  1)
            << key << "\n"
            << log.text();
    }
}

// --- the refresh after a device event ----------------------------------------------------------

// Every part of the refresh runs whatever another part throws: a camera left without a format
// cannot answer its frame rates (the device menus refuse it), yet selecting it shows it in the
// docks, the view menu and the status line, and nothing reaches the event loop.
TEST_F(DockTest, APartOfTheRefreshThatFailsLeavesTheOthersToRun) {
    open(L"A (1)");
    open(L"B (2)");
    leave_without_format(L"B (2)");
    model->device({L"B", L"2"})->view_transform.update([](auto& t) { t.vertical_flip = true; });
    window->onSelectedLiveViewChanged(live_view(0).get());
    window->onShowSequenceSettings(window.get());
    window->onShowSequenceTimer(window.get());
    ASSERT_TRUE(window->sequence_settings);
    ASSERT_TRUE(window->sequence_timer);
    ASSERT_EQ(window->sequence_settings->deviceName, L"A (1)");
    EXPECT_FALSE(window->flip_vertical_checked);
    const int timer_updates = window->sequence_timer->updates;

    LogCapture log;
    EXPECT_NO_THROW(window->onSelectedLiveViewChanged(live_view(1).get()));
    EXPECT_TRUE(log.contains("error|MainViewController::updateUi(): the device menus failed: "
                             "device not valid."))
        << log.text();
    EXPECT_EQ(window->sequence_settings->deviceName, L"B (2)");
    EXPECT_GT(window->sequence_timer->updates, timer_updates);
    EXPECT_TRUE(window->flip_vertical_checked);
    EXPECT_EQ(window->device_info.deviceName, L"B (2)");
}

// --- values handed between the streaming threads and the GUI thread ---------------------------

TEST_F(DockTest, TheTimerFollowsARunningSequenceTickByTick) {
    auto& queued = wait_for_queued_images();
    open(L"A (1)");
    auto& sequence = model->selected->sequence;
    queued.follow(sequence);
    const fs::path folder = home.path() / "ticks";
    sequence_into(folder, 30);
    window->onShowSequenceTimer(window.get());
    auto timer = window->sequence_timer;
    timer->onStart(timer.get());
    // Every tick shows the count and the time of the last image, which the streaming thread
    // advances meanwhile.
    ASSERT_TRUE(eventually(
        [&] {
            now += 1000;
            controller->update();
            return !sequence.imageSequenceISRunning();
        },
        std::chrono::seconds(300)));
    ASSERT_TRUE(eventually([&] { return files_in(folder) == 30 && !model->image_saver.is_busy(); },
                           std::chrono::seconds(60)));
    controller->update();
    EXPECT_EQ(timer->data.nextFile, L"Image_0.png");
    EXPECT_TRUE(timer->start);
}

TEST_F(DockTest, TheColourPickerFollowsTheMouseWhileFramesArrive) {
    open(L"A (1)");
    const auto id = model->device()->device_id;
    std::vector<zorgx::Color> colours;
    model->color_picked +=
        [&](app::IViewBase*, zorgx::Vec2<int>, zorgx::Color& colour) { colours.push_back(colour); };
    // The mouse moves over the live view on the GUI thread while each frame picks.
    int step = 0;
    ASSERT_TRUE(eventually([&] {
        model->update_color_picker(id,
                                   {static_cast<float>(step % 64), static_cast<float>(step % 48)});
        ++step;
        controller->update();
        return colours.size() >= 10;
    }));
    // Every byte of a frame of the fake camera holds the same value.
    for (const zorgx::Color& c : colours) {
        EXPECT_TRUE(c.r == c.g && c.g == c.b) << int(c.r) << " " << int(c.g) << " " << int(c.b);
    }
}

TEST_F(DockTest, DevicesCloseInEveryWayWhileTheirFramesReachTheModel) {
    // With the histogram dock open each frame takes the model's lock on its way as well.
    window->onShowHistogram(window.get());
    const auto frames_of = [&](const std::wstring& name) {
        const int from = sources.at(name)->frames_sent;
        return eventually([&] { return sources.at(name)->frames_sent >= from + 5; });
    };
    open(L"A (1)");
    open(L"B (2)");
    ASSERT_TRUE(frames_of(L"A (1)"));
    ASSERT_TRUE(frames_of(L"B (2)"));
    // Closed from the device menu, the next one selected.
    model->close_device(model->device(), true, true);
    ASSERT_TRUE(frames_of(L"A (1)"));
    // Opened again over itself, then replaced by another.
    open(L"A (1)");
    ASSERT_TRUE(frames_of(L"A (1)"));
    ASSERT_TRUE(model->update_device(L"B (2)"));
    model->start();
    ASSERT_TRUE(frames_of(L"B (2)"));
    // Selected back and forth, then everything closed as the window closes.
    open(L"A (1)");
    model->select_device(zor_imagesource::DeviceID{L"B", L"2"});
    ASSERT_TRUE(frames_of(L"A (1)"));
    model->close();
    EXPECT_EQ(model->devices.size(), 0u);
}

// The streaming thread saves each sequence image with the device's view transform while the
// user turns and mirrors the view on the GUI thread: each image is saved with one whole transform
// (a ThreadSanitizer build reports a transform read while it is written).
//
// The view changes one field of the transform at a time, so a read that ignored the
// transform's lock would still find a transform the view has had: the turning alone cannot show
// a torn read in an ordinary build. So once the view has turned, the test writes the transform
// the way the view does, through its lock, but holds each write open half-way: the write turns
// it a quarter on, lets two frames pass if they can (with the lock they cannot: the save waits
// for the write), and only then takes the quarter turn back. Every image from then on must show
// the transform the view had; one with the quarter turn was saved from a half-written transform.
TEST_F(DockTest, ASequenceSavesWholeTransformsWhileTheViewTurns) {
    auto& queued = wait_for_queued_images();
    open(L"A (1)");
    auto& sequence = model->selected->sequence;
    queued.follow(sequence);
    const auto device = model->device();
    const fs::path folder = home.path() / "turning";
    fs::create_directories(folder);
    auto data = sequence.getData();
    data.targetDirectory = folder.wstring();
    data.imageFiletype = L"BMP";
    data.intervallSeconds = 0;
    data.endAfterFramesEnabled = true;
    data.endFrames = 40;
    sequence.setData(data);
    window->onShowSequenceTimer(window.get());
    auto timer = window->sequence_timer;
    timer->onStart(timer.get());
    const auto tick = [&] {
        now += 1000;
        controller->update();
        return !sequence.imageSequenceISRunning();
    };

    // The view turns and mirrors while the first half of the images is saved.
    int turn = 0;
    ASSERT_TRUE(eventually(
        [&] {
            if (++turn % 2 == 0) {
                window->onRotateRight(window.get());
            } else {
                window->onFlipHorizontal(window.get());
            }
            return tick() || sequence.sequenceFrameCount() >= 20;
        },
        std::chrono::seconds(120)));
    // The image being saved now may still have the transform before the last turn; every later
    // one is read after it.
    const std::uint32_t settled = sequence.sequenceFrameCount() + 1;
    const app::live_view_transform whole = device->view_transform;
    for (int write = 0; write < 5 && !tick(); ++write) {
        device->view_transform.update([&](app::live_view_transform& t) {
            t.rotation = std::fmod(t.rotation + 90.0f, 360.0f);
            const std::uint64_t from = queued.frames;
            eventually([&] { return queued.frames >= from + 2; }, std::chrono::milliseconds(300));
            t.rotation = whole.rotation;
        });
    }
    ASSERT_TRUE(eventually(tick, std::chrono::seconds(300)));
    ASSERT_TRUE(eventually([&] { return files_in(folder) == 40 && !model->image_saver.is_busy(); },
                           std::chrono::seconds(60)));

    // The fake camera's frames are 64 x 48: turned or not, each image has one of the two sizes,
    // and from `settled` on the one of the view's last transform.
    const bool upright = static_cast<int>(whole.rotation) % 180 == 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string bytes = helper::load_text_file(entry.path());
        ASSERT_GE(bytes.size(), 26u) << entry.path();
        const auto word = [&](std::size_t at) {
            return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1])
                                                              << 8;
        };
        const int width = word(18);
        const int height = std::abs(static_cast<std::int16_t>(word(22)));
        EXPECT_TRUE((width == 64 && height == 48) || (width == 48 && height == 64))
            << entry.path() << ": " << width << " x " << height;
        const std::string stem = entry.path().stem().string(); // "Image_<number>"
        const auto number = static_cast<std::uint32_t>(std::stoul(stem.substr(stem.find('_') + 1)));
        if (number >= settled) {
            EXPECT_EQ(width, upright ? 64 : 48)
                << entry.path() << " was saved from a half-written transform";
        }
    }
}
