// The main view controller over a fake main window and the model with fake cameras: start-up,
// the tick, opening, swapping and closing devices, live views and their commands, the close.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "app/window_settings.h"
#include "app_core/application_paths.h"
#include "app_core/localization.h"
#include "controller_fixture_main.h"
#include "fake_application_context.h"
#include "file_size_limit.h"
#include "folder_listing.h"
#include "helper/folders.h"
#include "log_capture.h"
#include "zorgx/utils.h"

using namespace app_test;
using Log = std::vector<std::string>;
using zor_imagesource::DeviceID;
namespace fs = std::filesystem;

namespace {

// An application context whose image dialog answers with a set path and which records the
// files it is asked to open.
class DialogContext : public FakeApplicationContext {
public:
    // Records the caption, label, number of filters and start folder in asked, joined by '|', so
    // one comparison checks the whole request. An empty answer stands for a cancelled dialog: it
    // returns false and leaves path untouched.
    bool loadFileDialog(const std::wstring& caption, const std::wstring& label,
                        application::FileFilters filters, std::wstring& path,
                        std::wstring& folder) override {
        asked = caption + L"|" + label + L"|" + std::to_wstring(filters.size()) + L"|" + folder;
        if (answer.empty()) {
            return false;
        }
        path = answer;
        return true;
    }
    // Appends each requested path to opened, in call order, and returns the opens flag, so a test
    // can act as a desktop that has no program for the file.
    bool openFile(const std::wstring& path) override {
        opened.push_back(path);
        return opens;
    }
    bool opens = true; // whether the desktop has a program for the file
    // The path the dialog hands back; left empty, the dialog reports a cancel.
    std::wstring answer;
    // The last request, in the form caption|label|filter count|folder; stays empty until the
    // dialog is first asked.
    std::wstring asked;
    std::vector<std::wstring> opened;
};

// Installs a context as the global application context for one scope and sets it back to nullptr
// on destruction. An assertion that leaves the test early still clears it before the next test.
class ScopedContext {
public:
    explicit ScopedContext(std::shared_ptr<application::IApplicationContext> context) {
        application::set_context(std::move(context));
    }
    ~ScopedContext() { application::set_context(nullptr); }
};

} // namespace

// The fixture's fresh controller, before any load or tick: a default window rectangle, every menu
// disabled because no device is selected, and an empty device name with r at 255 in the device
// info.
TEST_F(ControllerTest, StartsWithTitleDefaultRectangleAndDisabledMenus) {
    EXPECT_EQ(window->title, L"Caliqo 3.0.0.503");
    EXPECT_EQ(window->position, (zorgx::Vec2<int>{64, 64}));
    EXPECT_EQ(window->size, (zorgx::Vec2<int>{960, 704}));
    EXPECT_FALSE(window->capture_menu);
    EXPECT_FALSE(window->view_menu);
    EXPECT_FALSE(window->device_menu);
    EXPECT_TRUE(window->device_info.deviceName.empty());
    EXPECT_EQ(window->device_info.r, 255);
}

TEST_F(ControllerTest, TheRestoreRunsOnTheFirstTickAfterTheWindowWasShown) {
    // The saved devices list holds one device with a transform: rotated 90, flipped vertically,
    // zoom 2.
    helper::save_text_file(model->settings_path(), R"js({"application-settings": {"devices": [
        {"name": "B (2)", "scrollZoom": {"horizontal_flip": false, "rotation": 90.0,
                                         "vertical_flip": true, "zoom": 2.0}}],
        "image_directory": ""}})js");
    // onLoad alone makes no view; the restore waits for the first controller->update(), as the
    // next assertions check.
    window->onLoad(window.get());
    EXPECT_TRUE(window->views.empty());
    controller->update();
    ASSERT_EQ(window->views.size(), 1u);
    EXPECT_EQ(window->views[0]->deviceID.uniqueName(), L"B (2)");
    EXPECT_EQ(model->live_view_ids.size(), 1u);
    // The saved transform is on the view at once, and nobody was told of this restore.
    const auto live = controller->getLiveView({L"B", L"2"});
    ASSERT_TRUE(live);
    EXPECT_EQ(live->rotationValue(), 90.0f);
    EXPECT_EQ(live->zoomValue(), 2.0f);
    EXPECT_TRUE(live->verticalFlipValue());
    EXPECT_FALSE(live->horizontalFlipValue());
    // The restore must not notify plug-ins of the transform: no recorded call may start with
    // "transform". rfind(prefix, 0) only matches at position 0, so it works as a prefix test.
    for (const std::string& call : plugin->take()) {
        EXPECT_EQ(call.rfind("transform", 0), std::string::npos) << call;
    }
    // The window's flip check mark follows the restored transform as well.
    EXPECT_TRUE(window->flip_vertical_checked);
}

// A mono camera saved in a format it no longer offers comes back beside the colour camera, with
// its default format and a live view of its own; the file keeps both. Losing the colour camera
// afterwards reports it and leaves the mono camera selected.
TEST_F(ControllerTest, ACameraWhoseSavedFormatIsGoneComesBackBesideTheOther) {
    // cameras and configure feed the fixture's fake sources. The mono camera is built without its
    // binned formats, so the per-device settings below name a format it no longer offers.
    cameras = {{L"Colour", L"1"}, {L"Mono", L"2"}};
    configure = test_fakes::mono_camera_without_its_binned_formats;
    // Per-device settings live in the data folder in a file named after the device's unique name.
    helper::save_text_file(
        application::data_path() / "Mono (2).json",
        R"js({"settings": {"binning": 4610, "framerate": 10.0, "videoformat": "MONO16 (720x540)"}})js");
    // The same scrollZoom fragment is used for both entries of the devices list.
    const std::string view =
        R"js("scrollZoom": {"horizontal_flip": false, "rotation": 0.0, "vertical_flip": false, "zoom": 1.0})js";
    helper::save_text_file(model->settings_path(),
                           R"js({"application-settings": {"devices": [{"name": "Colour (1)", )js" +
                               view + R"js(}, {"name": "Mono (2)", )js" + view + "}]}}");
    // The restore keeps the order of the devices list. The last entry restored, Mono (2), ends up
    // selected even though its saved format had to be replaced by its default.
    window->onLoad(window.get());
    EXPECT_NO_THROW(controller->update());
    ASSERT_EQ(window->views.size(), 2u);
    EXPECT_EQ(model->live_view_ids, (std::vector<DeviceID>{{L"Colour", L"1"}, {L"Mono", L"2"}}));
    EXPECT_EQ(window->device_info.deviceName, L"Mono (2)");
    // The devices file is not set aside: no sibling with the ".unreadable" suffix appears.
    EXPECT_FALSE(fs::exists(fs::path(model->settings_path()) += ".unreadable"));
    EXPECT_TRUE(model->device({L"Mono", L"2"})->isRunning());

    // lose_device makes the fake source act as unplugged. The next tick reports it in exactly one
    // box and removes its view, while the mono camera stays selected.
    sources.at(L"Colour (1)")->lose_device();
    EXPECT_NO_THROW(controller->update());
    ASSERT_EQ(window->messages.size(), 1u);
    ASSERT_EQ(window->views.size(), 1u);
    EXPECT_EQ(model->device()->device_id.uniqueName(), L"Mono (2)");
}

// The loss of the selected camera selects the next one whatever state that one is in: one left
// without a format cannot answer its frame rates, and the refresh goes on without them instead
// of throwing into the event loop.
TEST_F(ControllerTest, ALostCameraHandsTheSelectionToACameraWithoutAFormat) {
    // open and leave_without_format are fixture helpers; the second one leaves B (2) with no
    // current format.
    open(L"A (1)");
    open(L"B (2)");
    leave_without_format(L"B (2)");
    // Selecting A explicitly means losing A forces the selection over to B, the camera without a
    // format.
    window->onSelectedLiveViewChanged(window->views[0].get());
    ASSERT_EQ(model->device()->device_id.uniqueName(), L"A (1)");

    sources.at(L"A (1)")->lose_device();
    // LogCapture gathers the log written during the tick, so the "device not valid." entry from
    // the format-less camera can be checked.
    LogCapture capture;
    EXPECT_NO_THROW(controller->update());
    ASSERT_EQ(window->messages.size(), 1u);
    ASSERT_EQ(window->views.size(), 1u);
    EXPECT_EQ(model->device()->device_id.uniqueName(), L"B (2)");
    EXPECT_TRUE(window->device_menu);
    EXPECT_TRUE(capture.contains("device not valid.")) << capture.text();
    // A second tick must not report the same loss again: the count stays at one message.
    EXPECT_NO_THROW(controller->update());
    EXPECT_EQ(window->messages.size(), 1u) << "reported once";
}

// device_list holds both fake cameras in their order. The new view is selected, the model's
// selected device matches it and is streaming, all three menus are enabled, and no box appears.
TEST_F(ControllerTest, OpeningFromTheDialogMakesASelectedLiveView) {
    open(L"A (1)");
    EXPECT_EQ(window->device_list, (std::vector<std::wstring>{L"A (1)", L"B (2)"}));
    ASSERT_EQ(window->views.size(), 1u);
    EXPECT_TRUE(window->views[0]->selected);
    EXPECT_EQ(controller->selected_live_view, window->views[0].get());
    EXPECT_EQ(controller->selected_live_view_controller, controller->getLiveView({L"A", L"1"}));
    EXPECT_EQ(model->device()->device_id.uniqueName(), L"A (1)");
    EXPECT_TRUE(model->device()->isRunning());
    EXPECT_EQ(model->live_view_ids, (std::vector<DeviceID>{{L"A", L"1"}}));
    EXPECT_TRUE(window->capture_menu && window->view_menu && window->device_menu);
    EXPECT_EQ(window->device_info.deviceName, L"A (1)");
    // plugin->take returns the recorded plug-in calls and starts a new record, so later checks see
    // only later calls.
    const Log calls = plugin->take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "opened A (1)"), calls.end());
    EXPECT_TRUE(window->messages.empty());
}

TEST_F(ControllerTest, ADeviceThatCannotBeOpenedGivesTheErrorBoxAndChangesNothing) {
    open(L"A (1)");
    // failing holds the unique names whose open the fake makes fail.
    failing.insert(L"B (2)");
    open(L"B (2)");
    // The failed open gives one error box, and the already open A keeps its single view and stays
    // selected.
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0].title, L"Error");
    EXPECT_EQ(window->messages[0].text,
              L"Failed to open device: B (2). Check log file for more detrails.");
    EXPECT_EQ(window->views.size(), 1u);
    EXPECT_EQ(model->device()->device_id.uniqueName(), L"A (1)");
}

// The dialog's list refresh runs on a 1000 ms period measured by the fixture's now: at 999 ms
// nothing happens, at 1000 ms the list is rebuilt and includes the newly plugged camera.
TEST_F(ControllerTest, TheDialogListIsRefreshedEverySecondUntilTheDialogIsGone) {
    // An empty name opens the selection dialog rather than a device, as the dialog_updates count
    // below shows.
    window->onOpenDevice(window.get(), L"");
    cameras.push_back({L"C", L"3"}); // plugged in while the dialog is open
    now += 999;
    controller->update();
    EXPECT_EQ(window->dialog_updates, 0);
    now += 1;
    controller->update();
    EXPECT_EQ(window->dialog_updates, 1);
    EXPECT_EQ(window->device_list.back(), L"C (3)");
    // After the dialog closes, only one of the two later due ticks still refreshes the list. The
    // periodic entry then ends, so the count stays at 2.
    window->dialog_open = false;
    now += 1000;
    controller->update();
    now += 1000;
    controller->update();
    EXPECT_EQ(window->dialog_updates, 2); // the entry ended once the dialog was gone
}

// The second open selects the newer view. Closing it hands the selection to the only view left, A.
TEST_F(ControllerTest, ClosingTheSelectedDeviceSelectsTheLastRemainingView) {
    open(L"A (1)");
    open(L"B (2)");
    ASSERT_EQ(window->views.size(), 2u);
    EXPECT_FALSE(window->views[0]->selected);
    EXPECT_TRUE(window->views[1]->selected);
    // Clears the record so the check below sees only the plug-in calls made by the close.
    plugin->take();

    window->onCloseDevice(window.get());
    ASSERT_EQ(window->views.size(), 1u);
    EXPECT_TRUE(window->views[0]->selected);
    EXPECT_EQ(model->device()->device_id.uniqueName(), L"A (1)");
    EXPECT_EQ(controller->selected_live_view_controller, controller->getLiveView({L"A", L"1"}));
    EXPECT_FALSE(controller->getLiveView({L"B", L"2"}));
    EXPECT_EQ(model->live_view_ids, (std::vector<DeviceID>{{L"A", L"1"}}));
    const Log calls = plugin->take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "closed B (2)"), calls.end());

    // Closing the last device clears both selection pointers, disables the capture menu and blanks
    // the device info.
    window->onCloseDevice(window.get());
    EXPECT_TRUE(window->views.empty());
    EXPECT_EQ(controller->selected_live_view, nullptr);
    EXPECT_EQ(controller->selected_live_view_controller, nullptr);
    EXPECT_FALSE(window->capture_menu);
    EXPECT_TRUE(window->device_info.deviceName.empty());
    // A key press now only runs the hot-key test.
    window->onKeyPress(window.get(), zorgx::KEY_SPACE);
}

TEST_F(ControllerTest, SelectingALiveViewDeselectsThePreviousOneAndSelectsItsDevice) {
    open(L"A (1)");
    open(L"B (2)");
    window->onSelectedLiveViewChanged(window->views[0].get());
    EXPECT_TRUE(window->views[0]->selected);
    EXPECT_FALSE(window->views[1]->selected);
    EXPECT_EQ(model->device()->device_id.uniqueName(), L"A (1)");
    EXPECT_EQ(controller->selected_live_view_controller, controller->getLiveView({L"A", L"1"}));
}

// update_device swaps the device behind the selected view. The same view widget and the same
// live-view object are kept and re-keyed from A's ID to B's, and the model's live_view_ids holds
// only B.
TEST_F(ControllerTest, SwappingKeepsTheLiveViewAndMovesItToTheNewDevice) {
    open(L"A (1)");
    const auto view_before = window->views[0];
    const auto live_before = controller->getLiveView({L"A", L"1"});
    plugin->take();

    controller->update_device(L"B (2)");
    ASSERT_EQ(window->views.size(), 1u);
    EXPECT_EQ(window->views[0], view_before);
    EXPECT_EQ(view_before->deviceID.uniqueName(), L"B (2)");
    EXPECT_EQ(controller->getLiveView({L"B", L"2"}), live_before);
    EXPECT_FALSE(controller->getLiveView({L"A", L"1"}));
    EXPECT_EQ(model->device()->device_id.uniqueName(), L"B (2)");
    EXPECT_EQ(model->live_view_ids, (std::vector<DeviceID>{{L"B", L"2"}}));
    const Log calls = plugin->take();
    // The plug-ins hear "begin update" first and "updated B (2)" later in the same record.
    EXPECT_EQ(calls.front(), "begin update");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "updated B (2)"), calls.end());

    // The device that is already selected: nothing at all.
    controller->update_device(L"B (2)");
    // Asking for the device that is already selected changes nothing, and the plug-ins hear
    // nothing.
    EXPECT_TRUE(plugin->take().empty());
}

// When the new device fails to open, the swap is dropped: one error box appears and both the model
// and the view keep A.
TEST_F(ControllerTest, ASwapToADeviceThatCannotBeOpenedKeepsTheOldOne) {
    open(L"A (1)");
    failing.insert(L"B (2)");
    controller->update_device(L"B (2)");
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0].text,
              L"Failed to open device: B (2). Check log file for more details.");
    EXPECT_EQ(model->device()->device_id.uniqueName(), L"A (1)");
    EXPECT_EQ(window->views[0]->deviceID.uniqueName(), L"A (1)");
}

// Zoom 0.5 and one right rotation from 0 give 90 degrees. The status line shows zoom as a
// percentage (0.5 → "50%") and the angle in whole degrees ("90").
TEST_F(ControllerTest, MouseMovesReportZoomAndAngleAndTellThePluginsOncePerMove) {
    open(L"A (1)");
    const auto live = controller->getLiveView({L"A", L"1"});
    live->setZoom(0.5f);
    window->onRotateRight(window.get());
    plugin->take();
    // One mouse move makes exactly two plug-in calls, in this order.
    window->views[0]->mouseMove(10, 10);
    EXPECT_EQ(window->status_zoom, L"50%");
    EXPECT_EQ(window->status_angle, L"90");
    const Log calls = plugin->take();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "mouse"); // the plug-ins see the move before the live view reports it
    // The transform call carries the device name, then zoom and angle printed with six decimals;
    // rfind(…, 0) checks only the start of the call.
    EXPECT_EQ(calls[1].rfind("transform A (1) 0.500000 90.000000", 0), 0u) << calls[1];
    // The live view's zoom is also written into the selected device's view_transform.
    EXPECT_EQ(model->device()->view_transform.get().zoom, 0.5f);
}

// Rotations step by 90 degrees and wrap at 360. Left from 0 gives 270, and two rights from 270
// give 0 and then 90. Each flip command toggles its flag, so a second vertical flip clears it.
TEST_F(ControllerTest, RotationsAndFlipsAreStoredInTheSelectedDevice) {
    open(L"A (1)");
    const auto transform = [&] { return model->device()->view_transform.get(); };
    window->onRotateLeft(window.get());
    EXPECT_EQ(transform().rotation, 270.0f);
    window->onRotateRight(window.get());
    window->onRotateRight(window.get());
    EXPECT_EQ(transform().rotation, 90.0f);
    window->onFlipHorizontal(window.get());
    window->onFlipVertical(window.get());
    EXPECT_TRUE(transform().horizontal_flip);
    EXPECT_TRUE(transform().vertical_flip);
    window->onFlipVertical(window.get());
    EXPECT_FALSE(transform().vertical_flip);
}

TEST_F(ControllerTest, ViewCommandsDoNothingWithoutASelectedDevice) {
    open(L"A (1)");
    const auto device = model->device();
    const auto live = controller->getLiveView(device->device_id);
    // close_device with both flags false removes the device but leaves the selected live-view
    // controller in place. Rotate, flip, zoom in and zoom-to-value then leave the live view at
    // rotation 0, no flip and zoom 1.
    model->close_device(device, false, false); // the view stays marked as selected
    ASSERT_TRUE(controller->selected_live_view_controller);
    window->onRotateLeft(window.get());
    window->onFlipHorizontal(window.get());
    window->onZoomIn(window.get());
    window->onZoomToValue(window.get(), 4.0f);
    EXPECT_EQ(live->rotationValue(), 0.0f);
    EXPECT_FALSE(live->horizontalFlipValue());
    EXPECT_EQ(live->zoomValue(), 1.0f);
}

TEST_F(ControllerTest, ZoomFitAndFillUseTheViewAndTheFormat) {
    open(L"A (1)");
    const auto device = model->device();
    const auto format = device->videoformatCurrent();
    ASSERT_GT(format.height, 0u);
    const auto live = controller->getLiveView(device->device_id);
    // The view is sized to hold three frame widths across and two frame heights down, plus a few
    // pixels. Fit takes the tighter ratio, 2, and fill the looser one, 3.
    window->views[0]->size = {static_cast<float>(format.width) * 3.0f + 8.0f,
                              static_cast<float>(format.height) * 2.0f + 8.0f};
    window->onZoomFit(window.get());
    EXPECT_FLOAT_EQ(live->zoomValue(), 2.0f);
    // After a 90 degree rotation, fit still gives 2, so fit uses the unrotated frame size.
    window->onRotateRight(window.get()); // fit ignores the rotation
    window->onZoomFit(window.get());
    EXPECT_FLOAT_EQ(live->zoomValue(), 2.0f);
    window->onZoomFill(window.get());
    EXPECT_FLOAT_EQ(live->zoomValue(), 3.0f);
    // An explicit zoom value is applied as given and also stored in the device's view_transform.
    window->onZoomToValue(window.get(), 0.25f);
    EXPECT_FLOAT_EQ(live->zoomValue(), 0.25f);
    EXPECT_FLOAT_EQ(device->view_transform.get().zoom, 0.25f);
}

TEST_F(ControllerTest, FixDisplayZoomFitsTheShownSizeWithAMargin) {
    open(L"A (1)");
    const auto live = controller->getLiveView({L"A", L"1"});
    window->views[0]->size = {1015.0f, 1015.0f};
    // A 1000x500 image in a 1015x1015 view gives zoom 1, with dataSize equal to the image size.
    controller->fixDisplayZoom(1000, 500, live);
    EXPECT_FLOAT_EQ(live->zoomValue(), 1.0f);
    EXPECT_EQ(live->dataSize(), (zorgx::Vec2<float>{1000.0f, 500.0f}));
    // After a 90 degree rotation the data size is swapped to 500x1000 and the zoom stays 1.
    live->setRotation(90.0f);
    controller->fixDisplayZoom(1000, 500, live);
    EXPECT_FLOAT_EQ(live->zoomValue(), 1.0f);
    EXPECT_EQ(live->dataSize(), (zorgx::Vec2<float>{500.0f, 1000.0f}));
    // A null live view is ignored without effect.
    controller->fixDisplayZoom(1000, 500, nullptr); // nothing
}

// A key press sets that key's entry in the selected view's key state to 1. The release resets it
// to 0 and counts one hit.
TEST_F(ControllerTest, KeysGoToTheSelectedLiveViewsKeyState) {
    open(L"A (1)");
    window->onKeyPress(window.get(), zorgx::KEY_ENTER);
    EXPECT_EQ(window->views[0]->keys->keys[zorgx::KEY_ENTER], 1);
    window->onKeyRelease(window.get(), zorgx::KEY_ENTER);
    EXPECT_EQ(window->views[0]->keys->keys[zorgx::KEY_ENTER], 0);
    EXPECT_EQ(window->views[0]->keys->hits[zorgx::KEY_ENTER], 1u);
}

TEST_F(ControllerTest, AColourPickShowsAtOnce) {
    open(L"A (1)");
    const int updates = window->device_info_updates;
    zorgx::Color colour{10, 20, 30, 255};
    // A colour pick refreshes the device info exactly once, at once, without waiting for the
    // once-a-second tick, and shows the position and the RGB values.
    model->color_picked(nullptr, {12, 34}, colour);
    EXPECT_EQ(window->device_info_updates, updates + 1);
    EXPECT_EQ(window->device_info.x, 12);
    EXPECT_EQ(window->device_info.y, 34);
    EXPECT_EQ(window->device_info.r, 10);
    EXPECT_EQ(window->device_info.g, 20);
    EXPECT_EQ(window->device_info.b, 30);
}

TEST_F(ControllerTest, ALostDeviceShowsEmptyStatusLabels) {
    open(L"A (1)");
    model->device()->device_lost = true;
    // With device_lost set on the selected device, the refresh shows the same blank labels as with
    // no device: an empty name and r at 255.
    controller->updateDeviceInfo();
    EXPECT_TRUE(window->device_info.deviceName.empty());
    EXPECT_EQ(window->device_info.r, 255);
}

// live_view(i) is the fixture's i-th view widget; only the selected view's zoom and angle reach
// the status line.
TEST_F(ControllerTest, TheStatusLineShowsTheZoomAndAngleOfTheSelectedViewOnly) {
    open(L"A (1)");
    open(L"B (2)");
    ASSERT_EQ(model->device()->device_id.uniqueName(), L"B (2)");
    controller->getLiveView({L"B", L"2"})->setZoom(2.0f);
    live_view(1)->mouseMove(10, 10);
    EXPECT_EQ(window->status_zoom, L"200%");

    // A change on the other view leaves the line as it is.
    const auto a = controller->getLiveView({L"A", L"1"});
    a->setZoom(0.5f);
    a->rotateRight();
    // A move over the unselected A view, followed by an explicit refresh, still leaves B's 200%
    // and 0 degrees on the line.
    live_view(0)->mouseMove(10, 10);
    controller->updateDeviceInfo();
    EXPECT_EQ(window->status_zoom, L"200%");
    EXPECT_EQ(window->status_angle, L"0");

    // Selecting that view shows its own.
    window->onSelectedLiveViewChanged(live_view(0).get());
    EXPECT_EQ(window->status_zoom, L"50%");
    EXPECT_EQ(window->status_angle, L"90");

    // With no device left, no view's values stay behind.
    window->onCloseDevice(window.get());
    window->onCloseDevice(window.get());
    EXPECT_EQ(window->status_zoom, L"");
    EXPECT_EQ(window->status_angle, L"");
}

TEST_F(ControllerTest, TheStatusLineShowsNoFrameRateForAStreamWithoutFrames) {
    // Three ways for a stream to carry no frames. Each one must show a measured rate of 0 while
    // the configured rate stays on the line.
    struct Case {
        const char* what;
        bool sending; // the camera delivers frames at first
        bool stopped; // the stream is stopped afterwards
        int quiet_ms; // time without a frame before the status line is refreshed
    };
    const Case cases[] = {
        {"a stream that never delivers", false, false, 2500},
        {"a stopped stream", true, true, 0},
        {"a stream whose frames stopped", true, false, 2500},
    };
    // A static local can be read by the capture-less clock lambda below without being captured.
    // Atomic, so the value written here can be read through the meter clock without another lock.
    static std::atomic<std::int64_t> device_now{0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // configure is applied to each fake source at open; here it only decides whether frames
        // flow at first.
        configure = [&](test_fakes::FakeThreadedSource& source) { source.sending = c.sending; };
        open(L"A (1)");
        const auto device = model->device();
        ASSERT_TRUE(device && device->isRunning());
        if (c.sending) {
            const auto& source = *sources.at(L"A (1)");
            // Waits up to about two seconds (2000 × 1 ms) for at least five frames, so the meter
            // has seen traffic before the source goes quiet.
            for (int i = 0; i < 2000 && source.frames_sent < 5; ++i) {
                std::this_thread::sleep_for(1ms);
            }
            ASSERT_GE(source.frames_sent, 5);
            sources.at(L"A (1)")->set_sending(false);
        }
        if (c.stopped) {
            device->stop();
        }
        // Moves the meter's clock quiet_ms ahead. The silent cases get 2500 ms without a frame;
        // the stopped case gets 0, so stopping alone must clear the measured rate.
        device_now = zorgx::millisecs() + c.quiet_ms;
        device->meter.clock = [] { return device_now.load(); };
        controller->updateDeviceInfo();
        EXPECT_EQ(window->device_info.deviceName, L"A (1)");
        EXPECT_EQ(window->device_info.measuredFramerate, 0.0f);
        EXPECT_EQ(window->device_info.framerate, 15.0f) << "the rate set stays";
        // Closes A so the next case opens it again from scratch.
        window->onCloseDevice(window.get());
    }
}

// Steps now by 1 ms, at most 1100 times, until the first refresh shows. After that the period is
// 1000 ms: nothing at +999, one refresh at +1000.
TEST_F(ControllerTest, TheStatusLineIsRefreshedOnceASecond) {
    // Up to the first refresh (the entry started when the controller was made)...
    int updates = window->device_info_updates;
    for (int step = 0; step < 1100 && window->device_info_updates == updates; ++step) {
        now += 1;
        controller->update();
    }
    ASSERT_EQ(window->device_info_updates, updates + 1);
    // ...then every 1000 ms.
    updates = window->device_info_updates;
    now += 999;
    controller->update();
    EXPECT_EQ(window->device_info_updates, updates);
    now += 1;
    controller->update();
    EXPECT_EQ(window->device_info_updates, updates + 1);
}

// While a sequence runs, last_sequence_timer_update only moves once more than 1000 ms have passed.
// At exactly +1000 it keeps its old value; at +1001 it becomes now.
TEST_F(ControllerTest, TheSequenceTimerIsRefreshedAtMostOnceASecond) {
    open(L"A (1)");
    model->selected->sequence.running = true;
    controller->last_sequence_timer_update = now;
    now += 1000;
    controller->update();
    EXPECT_EQ(controller->last_sequence_timer_update, now - 1000);
    now += 1;
    controller->update();
    EXPECT_EQ(controller->last_sequence_timer_update, now);
    model->selected->sequence.running = false;
}

TEST_F(ControllerTest, ASequenceStoppedOnAStreamingThreadReachesTheGuiOnTheNextTick) {
    open(L"A (1)");
    const std::size_t before = controller->timeoutCount();
    // sequence_stopped from another thread only queues a timeout entry (count + 1). The next
    // update on the test thread runs it and removes it again.
    std::thread streaming([&] { model->sequence_stopped(nullptr, *model->device()); });
    streaming.join();
    EXPECT_EQ(controller->timeoutCount(), before + 1);
    controller->update();
    EXPECT_EQ(controller->timeoutCount(), before);
}

// The close writes the window settings first, then closes every device with its plug-in call, and
// last sends the plug-ins "close". The plug-in list is then empty and the devices file exists.
TEST_F(ControllerTest, CloseSavesTheWindowFirstThenClosesEveryDeviceThenThePlugins) {
    open(L"A (1)");
    open(L"B (2)");
    window->onLocationChanged(window.get(), {100, 50});
    window->onSizeChanged(window.get(), {1280, 720});
    plugin->take();
    window->onClose(window.get());
    // The window file holds the language and the rectangle from the moves above, pretty-printed
    // with four-space indentation.
    EXPECT_EQ(helper::load_text_file(app::main_window_settings_path()), R"({
    "language": "en-US",
    "position-size": {
        "position": {
            "x": 100,
            "y": 50
        },
        "size": {
            "x": 1280,
            "y": 720
        }
    }
})");
    EXPECT_TRUE(window->views.empty());
    EXPECT_TRUE(model->devices.empty());
    const Log calls = plugin->take();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "closed A (1)"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "closed B (2)"), calls.end());
    EXPECT_EQ(calls.back(), "close");
    EXPECT_TRUE(app::PluginManager::plugins().empty());
    EXPECT_TRUE(std::filesystem::exists(model->settings_path()));
}

TEST_F(ControllerTest, ARestartThatRunsTheCloseHandlersItselfKeepsTheOpenDevices) {
    // "New Script" runs the window's close handlers, then ends the loop; the program then
    // closes the still visible window, which fires the close event a second time.
    open(L"A (1)");
    open(L"B (2)");
    // The first close comes with a null window, the second with the real one. The devices file
    // must still list both devices afterwards, so the second close may not replace the list with
    // an empty one.
    window->onClose(nullptr);
    window->onClose(window.get());
    const auto configuration = helper::load_text_file(model->settings_path());
    EXPECT_NE(configuration.find("\"name\": \"A (1)\""), std::string::npos) << configuration;
    EXPECT_NE(configuration.find("\"name\": \"B (2)\""), std::string::npos) << configuration;
}

// After the close and the controller's deletion, a failed-save report from another thread must
// reach nothing. The test passes if the process neither crashes nor throws.
TEST_F(ControllerTest, EventsFromOtherThreadsNoLongerReachADeletedController) {
    open(L"A (1)");
    window->onClose(window.get());
    controller.reset();
    // The image-save worker or a late frame after the controller is gone: nothing happens.
    std::thread saving([&] {
        model->failed_to_save_image(nullptr, {"/pictures/a.png", "disk full", 0});
    });
    saving.join();
}

// The help page is the executable's folder/doc/help file, handed directly to openFile exactly
// once.
TEST_F(ControllerTest, HelpOpensTheHelpPageBesideTheExecutableWithoutAShell) {
    auto context = std::make_shared<DialogContext>();
    ScopedContext scoped(context);
    window->onShowHelp(window.get());
    ASSERT_EQ(context->opened.size(), 1u);
    EXPECT_EQ(std::filesystem::path(context->opened[0]),
              application::get_main_executable_path() / "doc" / "Caliqo_3.0_Help.html");
}

TEST_F(ControllerTest, HelpTellsTheUserWhenNoProgramOpensThePage) {
    // Uses the real language texts from the source data folder; both settings are reset at the end
    // of the test.
    helper::setup_directory_paths(std::filesystem::path(CALIQO_SOURCE_DIR) / "data", {});
    Localization::setLanguage(L"en-US");
    auto context = std::make_shared<DialogContext>();
    context->opens = false; // a desktop without an opener
    ScopedContext scoped(context);
    window->onShowHelp(window.get());
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0].title, L"Error");
    const auto help = application::get_main_executable_path() / "doc" / "Caliqo_3.0_Help.html";
    // With no program to open it, the error box names the help path on a line of its own, so the
    // user can open it by hand.
    EXPECT_NE(window->messages[0].text.find(L"\n" + help.wstring() + L"\n"), std::wstring::npos)
        << helper::wstring_to_utf8(window->messages[0].text);
    Localization::reset();
    helper::setup_directory_paths({}, {});
}

TEST_F(ControllerTest, TheImportEntryAsksForAnImageFile) {
    auto context = std::make_shared<DialogContext>();
    ScopedContext scoped(context);
    const std::wstring entry = Localization::getString("Messages/ImportImage");
    // A device name passes through get_device_name unchanged, and the dialog is never asked.
    EXPECT_EQ(app::get_device_name(L"A (1)"), L"A (1)");
    EXPECT_TRUE(context->asked.empty());
    // The localized import entry opens the image dialog. With no answer set, the dialog counts as
    // cancelled and the entry itself comes back.
    EXPECT_EQ(app::get_device_name(entry), entry); // cancelled
    // The dialog gets the entry as caption, "Image Files" as label, two filters, and the home's
    // .local/share folder as start.
    EXPECT_EQ(context->asked,
              entry + L"|Image Files|2|" + (home.path() / ".local/share").wstring());
    // With an answer set, the chosen image path is returned in place of the entry.
    context->answer = L"/pictures/board.png";
    EXPECT_EQ(app::get_device_name(entry), L"/pictures/board.png");
}

TEST_F(ControllerTest, ALanguageSwitchIsWrittenAtClose) {
    helper::setup_directory_paths(std::filesystem::path(CALIQO_SOURCE_DIR) / "data", {});
    // The switch takes effect at once and is written to the window settings at close.
    window->onSetLanguage(window.get(), L"de-DE");
    EXPECT_EQ(Localization::getLanguage(), L"de-DE");
    window->onClose(window.get());
    EXPECT_EQ(app::load_main_window_settings().language, L"de-DE");
    Localization::reset();
    helper::setup_directory_paths({}, {});
}

// English could not be loaded at start (a broken installation) and German is shown meanwhile:
// the user's English is what is written at close, so it comes back once the file is repaired.
TEST_F(ControllerTest, TheChosenLanguageIsWrittenAtCloseThoughAnotherOneIsShown) {
    // A resource folder holding a valid German file and a truncated English one, so loading en-US
    // fails and German is shown instead.
    TempFolder resources;
    std::filesystem::copy_file(std::filesystem::path(CALIQO_SOURCE_DIR) / "data" / "de-DE.json",
                               resources.path() / "de-DE.json");
    std::ofstream(resources.path() / "en-US.json") << "{\"Menu\": ";
    helper::setup_directory_paths(resources.path(), {});
    Localization::setLanguage(L"en-US");
    // The failed load leaves German active, yet the close writes en-US, the language the user
    // chose.
    ASSERT_EQ(Localization::getLanguage(), L"de-DE");
    window->onClose(window.get());
    EXPECT_EQ(app::load_main_window_settings().language, L"en-US");
    Localization::reset();
    helper::setup_directory_paths({}, {});
}

// Fixed notation with two decimals: 2.5 gives "2.50" and 29.97 gives "29.97".
TEST(ValueToString, TwoDecimalsInFixedNotation) {
    const std::vector<std::pair<float, std::string>> cases = {
        {0.0f, "0.00"}, {15.0f, "15.00"}, {2.5f, "2.50"}, {7.5f, "7.50"}, {29.97f, "29.97"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(app::valueToString(value), text) << value;
    }
}

namespace {

// Standard error of the process, caught in a pipe (which no file size limit applies to) while
// the object lives.
class StderrCapture {
public:
    StderrCapture() {
        int ends[2];
        if (::pipe(ends) != 0) {
            throw std::runtime_error("pipe failed");
        }
        read_end = ends[0];
        // Flushes stderr first so text already buffered goes to the old target rather than into
        // the pipe.
        std::fflush(stderr);
        // Keeps a copy of the old descriptor 2 for restore, then points 2 at the pipe. The extra
        // write end is closed so descriptor 2 is the pipe's only writer.
        saved = ::dup(2);
        ::dup2(ends[1], 2);
        ::close(ends[1]);
    }
    ~StderrCapture() { restore(); }
    // What was written; standard error is back to where it was.
    std::string text() {
        restore();
        std::string all;
        char buffer[4096];
        for (ssize_t n; (n = ::read(read_end, buffer, sizeof buffer)) > 0;) {
            all.append(buffer, static_cast<std::size_t>(n));
        }
        return all;
    }

private:
    // Can be called more than once: setting saved to -1 makes later calls, including the
    // destructor's, do nothing.
    void restore() {
        if (saved >= 0) {
            std::fflush(stderr);
            ::dup2(saved, 2);
            ::close(saved);
            saved = -1;
        }
    }
    int read_end = -1;
    int saved = -1;
};

// With the program's own language texts.
class TextsControllerTest : public ControllerTest {
protected:
    // Paths and language are set before the base SetUp so the controller is built with the real
    // texts. TearDown undoes them in reverse order.
    void SetUp() override {
        helper::setup_directory_paths(std::filesystem::path(CALIQO_SOURCE_DIR) / "data", {});
        Localization::setLanguage(L"en-US");
        ControllerTest::SetUp();
    }
    void TearDown() override {
        ControllerTest::TearDown();
        Localization::reset();
        helper::setup_directory_paths({}, {});
    }
};

// Settings files that a full disk does not take when the window closes keep their previous
// content, and the user learns which files were not saved and why: in a box before the window
// goes, or, when a signal closed the program and no one may be there to answer, on standard
// error alone.
class UnsavedSettingsTest : public TextsControllerTest,
                            public ::testing::WithParamInterface<bool> {};

TEST_P(UnsavedSettingsTest, TheUserIsToldWhichFilesWereNotSavedAndWhy) {
    const bool unattended = GetParam();
    const std::filesystem::path file = app::main_window_settings_path();
    const std::string previous = R"({"language": "en-US"})";
    helper::save_text_file(file, previous);
    window->onLocationChanged(window.get(), {100, 50});
    // true marks the close as one caused by a signal, where nobody may be there to answer a box.
    controller->unattended_close = unattended;
    LogCapture log;
    StderrCapture errors;
    {
        // While full lives, file writes fail with the file-size error named in the expected line
        // below.
        const FileSizeLimit full(0);
        window->onClose(window.get());
    }
    // Read after the close; text() also puts stderr back.
    const std::string printed = errors.text();
    // The failed write leaves the earlier file content as it was.
    EXPECT_EQ(helper::load_text_file(file), previous);
    const std::string heading = "These settings could not be saved in the folder " +
                                application::data_path().string() +
                                "; their files keep their previous content:\n";
    // Each unsaved file is listed on its own line as file name, colon, reason.
    const std::string line = "\nwindow_settings.json: File too large\n";
    if (unattended) {
        EXPECT_TRUE(window->messages.empty());
        EXPECT_NE(printed.find(heading), std::string::npos) << printed;
        EXPECT_NE(printed.find(line), std::string::npos) << printed;
    } else {
        ASSERT_EQ(window->messages.size(), 1u);
        EXPECT_EQ(window->messages[0].title, L"Error");
        const std::string text = helper::wstring_to_utf8(window->messages[0].text);
        EXPECT_EQ(text.rfind(heading, 0), 0u) << text;
        // Appending a newline lets the last listed file match the line pattern, which ends in one.
        EXPECT_NE((text + "\n").find(line), std::string::npos) << text;
        EXPECT_EQ(printed.find("These settings"), std::string::npos) << printed;
    }
}

// Names the two instances ByUser and BySignal after the parameter.
INSTANTIATE_TEST_SUITE_P(Close, UnsavedSettingsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("BySignal") : std::string("ByUser");
                         });

TEST_F(TextsControllerTest, SettingsThatAreSavedGiveNoMessage) {
    window->onClose(window.get());
    EXPECT_TRUE(window->messages.empty());
}

// Takes the right to write past a file's permissions from this process (root keeps it otherwise).
bool drop_permission_override() {
    // A version 3 header with pid 0 addresses the calling process. data receives the capability
    // sets as _LINUX_CAPABILITY_U32S_3 32-bit words.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    // Clears only CAP_DAC_OVERRIDE in the effective set of the first word, then writes the sets
    // back. The result is false if either the read or the write fails.
    data[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Makes the folder read-only for this process: for root a read-only bind mount in a mount
// namespace of its own, else (also for root where no mount can be made, as in a chroot) the
// folder's permissions. The reason a write then fails, or empty when neither works.
std::string make_read_only(const std::filesystem::path& folder) {
    // For root, the steps must succeed in turn: a new mount namespace, all mounts made private so
    // nothing spreads back to the parent, the folder bound onto itself, then remounted read-only.
    // Any failure falls through to the permission route.
    if (::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
        ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0) {
        return "Read-only file system";
    }
    // chmod 0555 removes write for everyone. For root, CAP_DAC_OVERRIDE has to be dropped first,
    // or the permissions would not stop its writes.
    if ((::geteuid() != 0 || drop_permission_override()) && ::chmod(folder.c_str(), 0555) == 0) {
        return "Permission denied";
    }
    return {};
}

// A data folder that takes no files does not stop the program: the user is told once, when the
// window is up, that the settings cannot be kept there, the close says nothing more, and nothing
// in the folder changes.
TEST_F(TextsControllerTest, AReadOnlyDataFolderIsReportedOnceAndLeftAsItIs) {
    // With the threadsafe style, the child re-runs the test binary for this test alone, so the
    // mount namespace and permission changes stay in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::filesystem::path folder = application::data_path();
    helper::save_text_file(app::main_window_settings_path(), R"({"language": "en-US"})");
    // The child ends with 2 if the folder cannot be made read-only, 1 on a failed check, and 0 on
    // success; only exit code 0 passes. _Exit ends it at once without destructors or exit
    // handlers.
    EXPECT_EXIT(
        {
            const auto before = folder_listing(folder);
            const std::string reason = make_read_only(folder);
            if (reason.empty()) {
                // A separate exit code keeps this setup failure apart from a failed check.
                std::fprintf(stderr, "cannot make the folder read-only\n");
                std::_Exit(2);
            }
            LogCapture log;
            // A start of its own: a new window, model and controller, as the program makes them.
            app::PluginManager::onClose();
            const auto view = std::make_shared<DockingMainView>();
            const auto started = std::make_shared<app::MainModel>();
            const auto controlling = std::make_unique<app::MainViewController>(view, started);
            view->onLoad(view.get());
            controlling->update();
            int failed = 0;
            auto check = [&failed](bool ok, const std::string& what) {
                // Failures are printed and counted instead of asserted, because the child's result
                // only reaches the parent through its exit code.
                if (!ok) {
                    std::fprintf(stderr, "%s\n", what.c_str());
                    ++failed;
                }
            };
            check(view->messages.size() == 1, "one box at start");
            const std::string text =
                view->messages.empty() ? "" : helper::wstring_to_utf8(view->messages[0].text);
            check(text.find("The settings cannot be kept in the folder " + folder.string()) == 0,
                  "the folder is named: " + text);
            check(text.find(reason) != std::string::npos, "the reason is given: " + text);
            view->onLocationChanged(view.get(), {100, 50});
            view->onClose(view.get());
            check(view->messages.size() == 1, "no second box on close");
            check(folder_listing(folder) == before, "the folder is unchanged");
            std::_Exit(failed == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A data folder that cannot be made (HOME names a file, or is not set) is told the same way:
// once, when the window is up, with the folder and the reason; the close says nothing more, and
// nothing is made or written.
TEST_F(TextsControllerTest, ADataFolderThatCannotBeMadeIsReportedOnce) {
    // home_set chooses between HOME naming a plain file and HOME unset; reason is the text the box
    // must contain.
    struct Case {
        const char* what;
        bool home_set;
        const char* reason;
    };
    const Case cases[] = {{"HOME a file", true, "Not a directory"},
                          {"HOME unset", false, "HOME is not set"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A plain file used as HOME, so the data folder under it cannot be created.
        const fs::path file = home.path() / "not-a-folder";
        helper::save_text_file(file, "x");
        // ScopedEnv sets HOME to the file, or unsets it, for one loop pass.
        ScopedEnv no_home("HOME",
                          c.home_set ? std::optional<std::string>(file.string()) : std::nullopt);
        // The expected folder is HOME/.config/ plus the application folder. With HOME unset, the
        // message names a path under /nonexistent.
        const fs::path folder = c.home_set ? file / ".config" / "Caliqo 3.0.0.503"
                                           : fs::path("/nonexistent/.config/Caliqo 3.0.0.503");
        // The plug-in list is emptied before a second model and controller are made beside the
        // fixture's own.
        app::PluginManager::onClose();
        const auto view = std::make_shared<DockingMainView>();
        const auto started = std::make_shared<app::MainModel>();
        std::unique_ptr<app::MainViewController> controlling;
        // Making the controller must not throw, even though its data folder cannot be made.
        ASSERT_NO_THROW(controlling = std::make_unique<app::MainViewController>(view, started));
        view->onLoad(view.get());
        controlling->update();
        // Exactly one box, once the window is up, naming the folder first and then the reason.
        ASSERT_EQ(view->messages.size(), 1u);
        const std::string text = helper::wstring_to_utf8(view->messages[0].text);
        EXPECT_EQ(text.find("The settings cannot be kept in the folder " + folder.string()), 0u)
            << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        view->onLocationChanged(view.get(), {100, 50});
        view->onClose(view.get());
        EXPECT_EQ(view->messages.size(), 1u) << "no second box on close";
        // The file used as HOME keeps its content, and nothing is made under /nonexistent.
        EXPECT_EQ(helper::load_text_file(file), "x");
        EXPECT_FALSE(fs::exists("/nonexistent"));
    }
}

} // namespace
