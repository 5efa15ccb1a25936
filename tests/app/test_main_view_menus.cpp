// The device-setting buttons of the ribbon and the user messages of the main view controller,
// over a fake main window and the model with fake cameras.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "app_core/localization.h"
#include "controller_fixture_main.h"
#include "helper/folders.h"
#include "log_capture.h"

using namespace app_test;
using zor_imagesource::image_type;

namespace {

// Buttons in the fake window are looked up by this triple of localized texts: the Device tab, the
// DeviceSettings group and the item. The test then reads the same labels the controller uses,
// whatever the language.
FakeMainView::Key key(const char* item) {
    return {Localization::getString("Menu/Tab/Device"),
            Localization::getString("Menu/Group/DeviceSettings"), Localization::getString(item)};
}

// The list buttons in ribbon order. ribbon() walks this order, so comparing its result against the
// expected vectors also checks that no button is reported out of place.
const std::vector<const char*> kListButtons = {
    "Menu/Items/SelectDevice", "Menu/Items/Pixelformat", "Menu/Items/Resolution",
    "Menu/Items/Framerate",    "Menu/Items/Videonorms",  "Menu/Items/InputChannels",
    "Menu/Items/BinningFactor"};

// Returns the short names of the buttons that exist, with Pause first. Pause is a plain button
// rather than a list button, so it is looked up in the other map.
std::vector<std::string> ribbon(const FakeMainView& window) {
    std::vector<std::string> present;
    if (window.buttons.count(key("Menu/Items/Pause"))) {
        present.push_back("Pause");
    }
    for (const char* item : kListButtons) {
        if (window.list_buttons.count(key(item))) {
            // substr(11) drops the 11 characters of "Menu/Items/", so "Menu/Items/Framerate"
            // becomes "Framerate".
            present.push_back(std::string(item).substr(11));
        }
    }
    return present;
}

// Converts the button's wide entries to UTF-8, so they can be compared against plain string
// literals.
std::vector<std::string> entries_of(const FakeMenuListButton& button) {
    std::vector<std::string> texts;
    for (const auto& entry : button.entries) {
        texts.push_back(helper::wstring_to_utf8(entry));
    }
    return texts;
}

class MenuTest : public ControllerTest {
protected:
    // at() throws if the button is missing, so a test fails at once instead of working on a
    // default-constructed button.
    FakeMenuListButton& list(const char* item) { return window->list_buttons.at(key(item)); }
    FakeMenuButton& start_stop() { return window->buttons.at(key("Menu/Items/Pause")); }
    // Gives access to the fake camera behind a device, looked up by its unique name such as "A
    // (1)".
    test_fakes::FakeThreadedSource& source(const std::wstring& name) { return *sources.at(name); }
    // The format, binning and start entries of the source's log since the last call. (The
    // model itself stops the stream and sets a frame rate around a format change.)
    std::vector<std::string> changes(const std::wstring& name) {
        std::vector<std::string> lines;
        for (const auto& line : source(name).log) {
            // rfind(prefix, 0) == 0 is a starts-with test. It keeps "format=...", "binning..." and
            // "start", and drops stop and frame-rate lines, so expectations stay short.
            if (line.rfind("format=", 0) == 0 || line.rfind("binning", 0) == 0 || line == "start") {
                lines.push_back(line);
            }
        }
        // The whole log is cleared, not just the kept lines. Each call therefore sees only what
        // happened since the previous call to it or to rates_set. Tests call it once right after
        // open to discard the entries from opening.
        source(name).log.clear();
        return lines;
    }
    // The frame rates set since the last call.
    std::vector<std::string> rates_set(const std::wstring& name) {
        std::vector<std::string> lines;
        for (const auto& line : source(name).log) {
            if (line.rfind("framerate=", 0) == 0) {
                lines.push_back(line);
            }
        }
        // Like changes(), this clears every log line, including format and start entries it did
        // not return.
        source(name).log.clear();
        return lines;
    }
};

} // namespace

TEST_F(MenuTest, TheButtonsFollowWhatTheSelectedCameraOffers) {
    struct Case {
        const char* what;
        std::function<void(test_fakes::FakeThreadedSource&)> setup;
        std::vector<std::string> buttons;
    };
    const std::vector<Case> cases = {
        {"plain camera",
         [](auto&) {},
         {"Pause", "SelectDevice", "Pixelformat", "Resolution", "Framerate"}},
        {"one frame rate",
         [](auto& s) { s.rates = {30.0f}; },
         {"Pause", "SelectDevice", "Pixelformat", "Resolution"}},
        {"norms, channels and binning",
         [](auto& s) {
             // Norms, channels and binning modes each add their own button after Framerate, in the
             // order of kListButtons.
             s.norms = {"PAL", "NTSC"};
             s.norm = "NTSC";
             s.channels = {"0", "1"};
             s.channel = "1";
             s.modes = {{1, 1, 1}, {2, 2, 1}};
         },
         {"Pause", "SelectDevice", "Pixelformat", "Resolution", "Framerate", "Videonorms",
          "InputChannels", "BinningFactor"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before open, because each case's fake camera is configured when the model opens it.
        configure = c.setup;
        open(L"A (1)");
        EXPECT_EQ(ribbon(*window), c.buttons);
        // Closing the last device takes every one of them off.
        window->onCloseDevice(window.get());
        EXPECT_TRUE(ribbon(*window).empty());
    }
}

TEST_F(MenuTest, EntriesAreTheDevicesListsWithTheCurrentValueChecked) {
    configure = [](test_fakes::FakeThreadedSource& s) {
        // Two of the three formats share RGB32, so the pixel format list below holds only two
        // types, and the resolution list holds only RGB32's sizes.
        s.formats = {test_fakes::make_format(image_type::RGB32, 640, 480),
                     test_fakes::make_format(image_type::RGB32, 1920, 1080),
                     test_fakes::make_format(image_type::MONO8, 640, 480)};
        s.rates = {30.0f, 7.5f};
        s.norms = {"PAL", "NTSC"};
        s.norm = "NTSC";
        s.modes = {{1, 1, 1}, {2, 2, 1}};
    };
    open(L"A (1)");
    // The frame rate is changed on the model directly, so updateUi is needed for the button to
    // check 7.50.
    model->set_framerate(7.5f);
    controller->updateUi();
    struct Case {
        const char* item;
        std::vector<std::string> entries;
        std::string checked;
        const char* icon;
    };
    // Rates appear with two decimals: 30.0f becomes "30.00" and 7.5f becomes "7.50". The checked
    // resolution shows that the open device runs RGB32 at 1920x1080.
    const std::vector<Case> cases = {
        {"Menu/Items/Pixelformat", {"RGB32", "MONO8"}, "RGB32", "Pixelformat.png"},
        {"Menu/Items/Resolution", {"640x480", "1920x1080"}, "1920x1080", "VideoFormat.png"},
        {"Menu/Items/Framerate", {"30.00", "7.50"}, "7.50", "Framerate.png"},
        {"Menu/Items/Videonorms", {"PAL", "NTSC"}, "NTSC", "videonorm.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        FakeMenuListButton& button = list(c.item);
        EXPECT_EQ(entries_of(button), c.entries);
        EXPECT_EQ(helper::wstring_to_utf8(button.selected), c.checked);
        EXPECT_EQ(helper::wstring_to_utf8(button.image), c.icon);
    }
    // Binning entries are the device's own texts.
    const auto device = model->device();
    FakeMenuListButton& binning = list("Menu/Items/BinningFactor");
    // Compared against the device's own strings rather than literals, because the menu copies
    // whatever texts the device offers.
    std::vector<std::string> modes = device->BinningSkippingValues();
    EXPECT_EQ(entries_of(binning), modes);
    EXPECT_EQ(helper::wstring_to_utf8(binning.selected), device->BinningSkippingValue());
    EXPECT_EQ(binning.image, L"BinningSkipping.png");
    // The device is running after open, so the toggle offers Stop.
    EXPECT_EQ(start_stop().image, L"stop.png");
    EXPECT_EQ(start_stop().text, Localization::getString("Menu/Items/Stop"));
}

TEST_F(MenuTest, ManyRefreshesLeaveExactlyOneHandlerPerButton) {
    configure = [](test_fakes::FakeThreadedSource& s) {
        s.norms = {"PAL"};
        s.channels = {"0"};
        s.modes = {{1, 1, 1}, {2, 2, 1}};
    };
    open(L"A (1)");
    for (int i = 0; i < 4; ++i) {
        // Each refresh rebuilds the buttons. The counts below show it replaces the handlers rather
        // than adding to them.
        controller->updateUi();
    }
    for (const char* item : kListButtons) {
        SCOPED_TRACE(item);
        EXPECT_EQ(list(item).onSelectedItemChanged.size(), 1u);
    }
    EXPECT_EQ(list("Menu/Items/SelectDevice").onShowMenu.size(), 1u);
    EXPECT_EQ(start_stop().onClick.size(), 1u);
    // A second handler would set the rate twice.
    rates_set(L"A (1)");
    // The rate is taken from the index, not the text: index 0 of the fake's default rates gives
    // 15. A null sender is accepted.
    list("Menu/Items/Framerate").onSelectedItemChanged(nullptr, L"ignored", 0);
    EXPECT_EQ(rates_set(L"A (1)"), (std::vector<std::string>{"framerate=15.000000"}));
}

TEST_F(MenuTest, StartStopPausesAndResumesTheCamera) {
    open(L"A (1)");
    FakeMenuButton& button = start_stop();
    // One click pauses the device and turns the button into Start.
    button.onClick(&button);
    EXPECT_TRUE(model->device()->isPause());
    EXPECT_EQ(button.text, Localization::getString("Menu/Items/Start"));
    EXPECT_EQ(button.image, L"start.png");
    // A refresh keeps showing the paused state.
    controller->updateUi();
    EXPECT_EQ(button.image, L"start.png");
    button.onClick(&button);
    EXPECT_FALSE(model->device()->isPause());
    EXPECT_EQ(button.text, Localization::getString("Menu/Items/Stop"));
    EXPECT_EQ(button.image, L"stop.png");
}

TEST_F(MenuTest, APixelFormatChangeKeepsTheClosestSize) {
    configure = [](test_fakes::FakeThreadedSource& s) {
        s.formats = {test_fakes::make_format(image_type::RGB32, 1280, 960),
                     test_fakes::make_format(image_type::MONO8, 640, 480),
                     test_fakes::make_format(image_type::MONO8, 1280, 1024),
                     test_fakes::make_format(image_type::MONO8, 1920, 1080),
                     test_fakes::make_format(image_type::RGB24, 1280, 1034),
                     test_fakes::make_format(image_type::RGB24, 1280, 1014)};
    };
    open(L"A (1)");
    // Discards the format and start entries written while opening.
    changes(L"A (1)");
    auto& button = list("Menu/Items/Pixelformat");
    // Six formats give three entries, without duplicates and in the order each type first appears.
    ASSERT_EQ(entries_of(button), (std::vector<std::string>{"RGB32", "MONO8", "RGB24"}));
    // The current type changes nothing.
    button.onSelectedItemChanged(&button, L"RGB32", 0);
    EXPECT_TRUE(changes(L"A (1)").empty());
    // 1280x1024 differs by 81,920 pixels, less than 640x480 or 1920x1080.
    button.onSelectedItemChanged(&button, L"MONO8", 1);
    EXPECT_EQ(changes(L"A (1)"), (std::vector<std::string>{"format=MONO8 (1280x1024)", "start"}));
    // The resolution button follows the new format at once.
    EXPECT_EQ(list("Menu/Items/Resolution").selected, L"1280x1024");
    // Two sizes equally close to 1280x1024 (12,800 pixels each): the first one is taken.
    button.onSelectedItemChanged(&button, L"RGB24", 2);
    EXPECT_EQ(changes(L"A (1)"), (std::vector<std::string>{"format=RGB24 (1280x1034)", "start"}));
    // An index outside the list is logged and means RGB32.
    LogCapture log;
    // The handler goes by the index, so the text "?" plays no part. RGB32 has only 1280x960, so
    // that size is set.
    button.onSelectedItemChanged(&button, L"?", 7);
    EXPECT_NE(log.text().find("cmdPixelformat->selected_index_changed: Invalid index 7"),
              std::string::npos);
    EXPECT_EQ(changes(L"A (1)"), (std::vector<std::string>{"format=RGB32 (1280x960)", "start"}));
}

TEST_F(MenuTest, TheCurrentResolutionChangesAndRefreshesNothing) {
    configure = [](test_fakes::FakeThreadedSource& s) {
        s.formats = {test_fakes::make_format(image_type::RGB32, 640, 480),
                     test_fakes::make_format(image_type::RGB32, 320, 240)};
    };
    open(L"A (1)");
    changes(L"A (1)");
    auto& resolution = list("Menu/Items/Resolution");
    auto& rates = list("Menu/Items/Framerate");
    // Emptied as a sentinel: entries that come back prove a refresh ran.
    rates.entries.clear(); // a refresh would fill it again
    // Index 0 is the current size, so there is no format change and no refresh.
    resolution.onSelectedItemChanged(&resolution, L"640x480", 0);
    EXPECT_TRUE(changes(L"A (1)").empty());
    EXPECT_TRUE(rates.entries.empty());
    // A new size sets the format and restarts the stream. The refresh refills the rate list, the
    // live view takes the new data size, and the plugin hears of the change.
    resolution.onSelectedItemChanged(&resolution, L"320x240", 1);
    EXPECT_EQ(changes(L"A (1)"), (std::vector<std::string>{"format=RGB32 (320x240)", "start"}));
    EXPECT_FALSE(rates.entries.empty());
    EXPECT_EQ(controller->selected_live_view_controller->dataSize(),
              (zorgx::Vec2<float>{320.0f, 240.0f}));
    EXPECT_NE(std::find(plugin->calls.begin(), plugin->calls.end(), "resolution A (1)"),
              plugin->calls.end());
}

TEST_F(MenuTest, AFailedBinningChangeShowsTheErrorAndStartsTheDeviceAgain) {
    configure = [](test_fakes::FakeThreadedSource& s) {
        s.modes = {{1, 1, 1}, {2, 2, 1}};
        s.fail_binning = true;
    };
    open(L"A (1)");
    changes(L"A (1)");
    auto& binning = list("Menu/Items/BinningFactor");
    // Sentinel again, showing the menus are refreshed even after the failure.
    binning.entries.clear();
    // The second mode text is taken from the device, so the call passes exactly what the menu
    // would show.
    const std::string mode = model->device()->BinningSkippingValues().at(1);
    binning.onSelectedItemChanged(&binning, helper::utf8_to_wstring(mode), 1);
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0].title, L"Error");
    // rfind(..., 0) == 0 checks that the message starts with this heading. The fake camera's own
    // error text follows it.
    EXPECT_EQ(window->messages[0].text.rfind(L"Failed to set Binning/Skipping:\n", 0), 0u);
    EXPECT_NE(window->messages[0].text.find(L"Binning: not now"), std::wstring::npos);
    EXPECT_TRUE(model->device()->isRunning());
    // The device is started again after the failed change, so the last kept log line is "start".
    EXPECT_EQ(changes(L"A (1)").back(), "start");
    EXPECT_FALSE(binning.entries.empty()); // refreshed all the same
}

TEST_F(MenuTest, TheDeviceListLeavesOutCamerasShownElsewhere) {
    const std::wstring import_entry = Localization::getString("Messages/ImportImage");
    // Each entry is shown as "name (id)". The import entry has an empty id and is shown by its
    // name alone.
    cameras = {{import_entry, L""}, {L"A", L"1"}, {L"B", L"2"}, {L"C", L"3"}};
    // B is opened first and shown in another view, so it is missing from the list. A belongs to
    // the selected view and stays in it.
    open(L"B (2)");
    open(L"A (1)");
    auto& devices = list("Menu/Items/SelectDevice");
    EXPECT_EQ(devices.entries, (std::vector<std::wstring>{import_entry, L"A (1)", L"C (3)"}));
    // Nothing is checked until the menu is opened.
    EXPECT_TRUE(devices.selected.empty());
    EXPECT_EQ(devices.image, L"device.png");
    // Opening the list reads it anew and checks the selected device.
    cameras.push_back({L"D", L"4"});
    devices.onShowMenu(&devices);
    EXPECT_EQ(devices.entries,
              (std::vector<std::wstring>{import_entry, L"A (1)", L"C (3)", L"D (4)"}));
    EXPECT_EQ(devices.selected, L"A (1)");
    // Choosing an entry swaps the selected view's device.
    devices.onSelectedItemChanged(&devices, L"C (3)", 2);
    EXPECT_EQ(model->device()->device_id.uniqueName(), L"C (3)");
}

TEST_F(MenuTest, AFailedDeviceSwapIsLoggedAndLeavesTheOldDeviceShown) {
    cameras = {{L"A", L"1"}, {L"B", L"2"}};
    open(L"A (1)");
    // The next camera's set-up throws while the model opens it.
    configure = [](test_fakes::FakeThreadedSource&) {
        throw std::runtime_error("the camera went away");
    };
    LogCapture log;
    auto& devices = list("Menu/Items/SelectDevice");
    // The handler catches the exception. Its message is logged with the "error|" prefix and a
    // trailing space and newline.
    EXPECT_NO_THROW(devices.onSelectedItemChanged(&devices, L"B (2)", 1));
    EXPECT_TRUE(log.contains("error|failed to set device: the camera went away \n")) << log.text();
    EXPECT_EQ(model->device()->device_id.uniqueName(), L"A (1)");
    // No view is added for the failed camera.
    EXPECT_EQ(window->views.size(), 1u);
}

// --- user messages -------------------------------------------------------------------------

namespace {

// The controller with the program's own language files.
class MessageTest : public MenuTest {
protected:
    void SetUp() override {
        // The directory paths must be set before the language is chosen, so that the en-US texts
        // come from the data folder in the source tree.
        helper::setup_directory_paths(std::filesystem::path(CALIQO_SOURCE_DIR) / "data", {});
        Localization::setLanguage(L"en-US");
        MenuTest::SetUp();
    }
    // Undone in the reverse order, so that later tests get the default localization and paths
    // back.
    void TearDown() override {
        MenuTest::TearDown();
        Localization::reset();
        helper::setup_directory_paths({}, {});
    }
};

} // namespace

TEST_F(MessageTest, TheBoxesCarryTheirTitlesAndTheDeviceName) {
    bool closed = false;
    controller->showDeviceLostMessage(L"A (1)");
    // The fake window closes boxes at once, so the callback has already run when the call returns.
    controller->showNoImagesInLiveModeMessage(L"B (2)", [&] { closed = true; });
    EXPECT_TRUE(closed);
    ASSERT_EQ(window->messages.size(), 2u);
    EXPECT_EQ(window->messages[0].title, L"Error");
    EXPECT_EQ(window->messages[0].text, L"The device A (1) was lost.");
    EXPECT_EQ(window->messages[1].title, L"Error");
    EXPECT_EQ(window->messages[1].text, L"The device B (2) delivers no images.");

    // Answers are given to questions in turn. The first question gets "no", so the overwrite is
    // refused.
    window->answers = {false};
    EXPECT_FALSE(controller->confirmSequenceOverwrite("/data/pictures", "img_0001.png"));
    ASSERT_EQ(window->questions.size(), 1u);
    EXPECT_EQ(window->questions[0].title, L"Warning");
    // The directory is followed by a backslash in the text.
    EXPECT_EQ(window->questions[0].text,
              L"There are files in the directory /data/pictures\\, e.g. img_0001.png, that may "
              L"be overwritten while saving the image sequence. Continue?");
}

TEST_F(MessageTest, ALostCameraIsReportedBeforeItLeavesTheViews) {
    open(L"A (1)");
    // The loss appears only on the next update tick, and the message is shown before the device
    // leaves its view.
    source(L"A (1)").lose_device();
    controller->update();
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0].text, L"The device A (1) was lost.");
}

// A failed save names the file and the reason, in a box on the next tick. One box at a time:
// failures that come while it waits or is open are left to the log, and of an image sequence's
// run only the first failure is told.
TEST_F(MessageTest, FailedSavesAreToldWithFileAndReasonOneBoxAtATime) {
    // Each failure is reported from another thread, as a saver would do. The join makes sure the
    // report has arrived before the test goes on, and the box itself appears only on
    // controller->update.
    const auto fail = [&](const char* file, std::uint64_t run) {
        std::thread saver([&] {
            model->failed_to_save_image(nullptr, {file, "No space left on device", run});
        });
        saver.join();
    };
    const auto told = [&](const char* file) {
        return L"The image " + helper::utf8_to_wstring(file) +
               L" could not be saved (No space left on device).";
    };
    fail("/pictures/a.png", 0);
    // Dropped, because a's box is still waiting for the tick.
    fail("/pictures/b.png", 0); // while the first one's box waits for the tick
    EXPECT_TRUE(window->messages.empty());
    // The hook runs while the box is open, so c arrives during that time and is dropped as well.
    window->while_box_open = [&] { fail("/pictures/c.png", 0); };
    controller->update();
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0].title, L"Error");
    EXPECT_EQ(window->messages[0].text, told("/pictures/a.png"));
    // A second tick finds nothing left to show.
    controller->update();
    EXPECT_EQ(window->messages.size(), 1u) << "nothing that came while the box was up";

    // Once the box is closed, the next failure is told; of a sequence run the first alone.
    const std::pair<const char*, std::uint64_t> later[] = {{"/series/Image_0.png", 7},
                                                           {"/series/Image_1.png", 7},
                                                           {"/series/Image_0.png", 8},
                                                           {"/pictures/d.png", 0},
                                                           {"/pictures/e.png", 0}};
    // Run 7 is told for Image_0, and Image_1 of the same run is dropped. Run 8 is a new run and is
    // told again. d and e both carry run 0 and are each told, because every tick closes the
    // earlier box.
    for (const auto& [file, run] : later) {
        fail(file, run);
        controller->update();
    }
    std::vector<std::wstring> texts;
    for (const auto& message : window->messages) {
        texts.push_back(message.text);
    }
    EXPECT_EQ(texts,
              (std::vector<std::wstring>{told("/pictures/a.png"), told("/series/Image_0.png"),
                                         told("/series/Image_0.png"), told("/pictures/d.png"),
                                         told("/pictures/e.png")}));
}

TEST_F(MessageTest, AFailedStartLeadsToTheFormatDialog) {
    configure = [](test_fakes::FakeThreadedSource& s) {
        s.formats = {test_fakes::make_format(image_type::RGB32, 64, 48),
                     test_fakes::make_format(image_type::MONO8, 32, 24)};
        s.fail_start = true;
    };
    open(L"A (1)");
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0].title, L"A"); // the device's name, not its unique name
    EXPECT_EQ(window->messages[0].text, Localization::getString("Messages/StartLiveFailed"));
    ASSERT_EQ(window->dialogs.size(), 1u);
    auto dialog = window->dialogs[0];
    EXPECT_EQ(dialog->pixel_formats, (std::vector<std::wstring>{L"RGB32", L"MONO8"}));
    EXPECT_EQ(dialog->source, model->device()->source);

    // A frame rate that is no number: the format is set, the device is not started.
    source(L"A (1)").log.clear();
    dialog->chosen_format = L"MONO8";
    dialog->chosen_size = L"32x24";
    // "fast" cannot be read as a number. The format is set, but starting fails, and that failure
    // goes to the log instead of another box.
    dialog->chosen_rate = L"fast";
    {
        LogCapture log;
        dialog->onClose(dialog.get(), true);
        EXPECT_NE(log.text().find("Failed to start Live stream: "), std::string::npos);
        EXPECT_NE(log.text().find("-> model->device_failed_to_start += (..){ "
                                  "VideoformatFramerateDialog::onClose }"),
                  std::string::npos);
    }
    EXPECT_EQ(changes(L"A (1)"), (std::vector<std::string>{"format=MONO8 (32x24)"}));
    EXPECT_FALSE(model->device()->isRunning());

    // Confirmed with a working format: format, rate, start.
    source(L"A (1)").fail_start = false;
    dialog->chosen_rate = L"30";
    dialog->onClose(dialog.get(), true);
    EXPECT_EQ(changes(L"A (1)"), (std::vector<std::string>{"format=MONO8 (32x24)", "start"}));
    // The rate "30" from the dialog is set on the device between the format and the start.
    EXPECT_EQ(model->device()->framerate(), 30.0f);
    EXPECT_TRUE(model->device()->isRunning());

    // Given up: the device is closed.
    dialog->onClose(dialog.get(), false);
    EXPECT_EQ(model->device(), nullptr);
    EXPECT_TRUE(window->views.empty());
}
