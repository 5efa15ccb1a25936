// The live filters' settings files: one per filter, named by the device, in a temporary home.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app_core/application_paths.h"
#include "controller_fixture.h"
#include "helper/folders.h"
#include "log_capture.h"

using namespace app_test;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> files_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// The device name "ABC - USB" and serial "123" make the file prefix "ABC - USB (123)". Each filter
// then gets "<prefix>_<filter>_.json". Closing writes all five files, not only the one for the
// filter that was changed.
TEST_F(ControllerTest, FilterSettingsRoundTripThroughTheDataFolder) {
    source->device_name = L"ABC - USB";
    source->serial = "123";
    // The five-filter list compared below shows that the prefix comes from the source's
    // device_name and serial, which were set to match this label.
    ASSERT_TRUE(controller->open_device(L"ABC - USB (123)"));
    for (const auto& f : controller->live_filters.pipeline.filters) {
        EXPECT_FALSE(f->enabled()) << "first open: all filters off";
    }
    // Only Invert is switched on, so the reopen below can tell a loaded setting (Invert on) from a
    // default one (Sobel off).
    filter_named(*controller, L"Invert")->setValue(L"Enabled", true);
    // The settings files are written during close, so the folder is checked only after this call.
    controller->close();

    const fs::path data = application::data_path();
    EXPECT_EQ(files_in(data), (std::vector<std::string>{
                                  "ABC - USB (123)_BrightnessContrast_.json",
                                  "ABC - USB (123)_Invert_.json",
                                  "ABC - USB (123)_Perspective Correction_.json",
                                  "ABC - USB (123)_Sobel_.json",
                                  "ABC - USB (123)_Vignetting_.json",
                              }));
    // The key names below are the ones this settings format writes, spelled as they stand.
    const auto json =
        nlohmann::json::parse(helper::load_text_file(data / "ABC - USB (123)_Invert_.json"));
    EXPECT_EQ(json["paramaters"]["Enabled"]["value"], true);

    // A new controller for the same camera finds its settings.
    auto again = std::make_shared<test_fakes::FakeThreadedSource>();
    again->device_name = L"ABC - USB";
    again->serial = "123";
    // A fresh controller with a fresh source holds no settings in memory, so the Invert state it
    // shows can only come from the files in the data folder.
    app::VideoDeviceController reopened(again, 1);
    ASSERT_TRUE(reopened.open_device(L"ABC - USB (123)"));
    EXPECT_TRUE(filter_named(reopened, L"Invert")->enabled());
    EXPECT_FALSE(filter_named(reopened, L"Sobel")->enabled());
    reopened.close();
}

// The name "../../evil/cam" and serial "../1" become ".._.._evil_cam (.._1)". Each "/" turns into
// "_", so the files stay directly inside the data folder. No error is logged, the folder still
// holds exactly five files, and the temporary home holds only ".config".
TEST_F(ControllerTest, ACameraNameCannotLeadOutOfTheDataFolder) {
    source->device_name = L"../../evil/cam";
    source->serial = "../1";
    // The argument "x" is not the name used for the files; they are named from the source's
    // device_name and serial.
    ASSERT_TRUE(controller->open_device(L"x"));
    filter_named(*controller, L"Sobel")->setValue(L"Enabled", true);
    LogCapture log;
    controller->close();
    EXPECT_EQ(log.text().find("error|"), std::string::npos) << log.text();

    const fs::path data = application::data_path();
    EXPECT_TRUE(fs::exists(data / ".._.._evil_cam (.._1)_Sobel_.json"));
    EXPECT_EQ(files_in(data).size(), 5u);
    EXPECT_EQ(files_in(home.path()), (std::vector<std::string>{".config"}));
}

// A device named ".." with an empty serial gets no usable settings file name. Saving fails, the
// failure is logged under saveFilters, and the data folder stays empty.
TEST_F(ControllerTest, ADotNamedCameraKeepsNoFilterFiles) {
    source->device_name = L"..";
    source->serial = "";
    ASSERT_TRUE(controller->open_device(L"x"));
    LogCapture log;
    controller->close();
    EXPECT_TRUE(log.contains("error|Failed  VideoDeviceController::saveFilters(...). what(): "));
    EXPECT_TRUE(files_in(application::data_path()).empty());
}

// For a source built with 0 whose name is an image path, the settings files are named "<image
// path>_<filter>_.json" in the image's own folder. This happens for every filter, Invert included,
// even though only Vignetting was changed.
TEST_F(ControllerTest, StillImageSettingsLieBesideTheImage) {
    const fs::path picture = home.path() / "pictures" / "board.png";
    fs::create_directories(picture.parent_path());
    auto still = std::make_shared<test_fakes::FakeThreadedSource>();
    still->device_name = picture.wstring();
    still->serial = "";
    app::VideoDeviceController ctl(still, 0);
    ASSERT_TRUE(ctl.open_device(picture.wstring()));
    filter_named(ctl, L"Vignetting")->setValue(L"Enabled", true);
    ctl.close();
    EXPECT_TRUE(fs::exists(picture.string() + "_Vignetting_.json"));
    EXPECT_TRUE(fs::exists(picture.string() + "_Invert_.json"));
}

// Only the Invert file is blocked, by a directory in its place. The logged failure does not stop
// close: the controller and source end up closed, and later files such as Sobel are still written.
TEST_F(ControllerTest, AFilterFileThatCannotBeWrittenIsLoggedAndTheDeviceStillCloses) {
    const fs::path picture = home.path() / "board.png";
    auto still = std::make_shared<test_fakes::FakeThreadedSource>();
    still->device_name = picture.wstring();
    still->serial = "";
    app::VideoDeviceController ctl(still, 0);
    ASSERT_TRUE(ctl.open_device(picture.wstring()));
    // A folder where the Invert file would go: that one write fails, the others succeed.
    fs::create_directories(picture.string() + "_Invert_.json");
    LogCapture log;
    ctl.close();
    EXPECT_TRUE(log.contains("error|Failed  VideoDeviceController::saveFilters(...). what(): "));
    EXPECT_FALSE(ctl.opened);
    EXPECT_FALSE(still->is_open());
    EXPECT_TRUE(fs::exists(picture.string() + "_Sobel_.json"));
}

// The file path is taken while the device is open, then the file is overwritten with a string
// where a bool belongs. On reopen that value is skipped, and Invert keeps its default of off.
TEST_F(ControllerTest, WrongTypesInAFilterFileAreIgnored) {
    ASSERT_TRUE(controller->open_device(L"x"));
    const fs::path file = controller->filter_settings_path(L"Invert");
    controller->close();
    helper::save_text_file(file,
                           R"({"paramaters": {"Enabled": {"type": "BOOL", "value": "yes"}}})");
    ASSERT_TRUE(controller->open_device(L"x"));
    EXPECT_FALSE(filter_named(*controller, L"Invert")->enabled());
}
