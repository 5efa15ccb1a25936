// Every text the plug-in shows exists in both languages, and its icons are in the resource
// folder.

#include <filesystem>

#include "app_core/localization.h"
#include "helper/folders.h"
#include "log_capture.h"
#include "plugin_fixture.h"
#include "resource_folder.h"

namespace plugin_test {
namespace {

// Each instance takes a language tag as its parameter and runs with that language set, the data
// paths pointing at the build data folder and the settings store under a temporary home.
class Texts : public ::testing::TestWithParam<const wchar_t*> {
protected:
    void SetUp() override {
        // The settings store goes under the temporary home, so the test never writes to the user's
        // own settings.
        helper::setup_directory_paths(build_data_folder(), home.path() / "propstore");
        Localization::setLanguage(GetParam());
    }
    void TearDown() override {
        // Localization and the folder paths are cleared again, so a later test doesn't see this
        // language or these folders.
        Localization::reset();
        helper::setup_directory_paths({}, {});
    }

    TempFolder home;
    // HOME points at the temporary folder for the fixture's lifetime.
    ScopedEnv homeEnv{"HOME", home.path().string()};
    SettingsGuard settingsGuard;
};

TEST_P(Texts, TheRibbonDocksAndMessagesFindEveryKey) {
    ASSERT_EQ(Localization::getLanguage(), GetParam());
    LogCapture log;
    measure_test::FakePluginContext context;
    context.addDevice(cameraA, 640, 480);
    app::PluginMeasure plugin(&context);
    plugin.onLoad();
    plugin.createSettingsDialog();
    plugin.showAppearanceDialog();
    plugin.saveObjects(); // no application context: the dialog texts are made before that
    // Each lookup of a missing key logs a failure, so a single check of the log afterwards covers
    // every key.
    for (const char* key :
         {"Measure/FileError", "Measure/SaveObjectsFailed", "Measure/LoadObjectsFailed",
          "Measure/ObjectsFileNotAFile", "Measure/ObjectsFileTooLarge",
          "Measure/ObjectsFileUnreadable", "Measure/ObjectsTooLargeToSave",
          "Measure/ExportCSVFailed", "Measure/CaliqoObjectsFiles", "Measure/LoadObjects"}) {
        Localization::getString(key);
    }
    EXPECT_FALSE(log.contains("Localization::getString failed")) << log.text();
    // The title has to come back as a translated text and not as its own key.
    EXPECT_NE(Localization::getString("Measure/Measure"), L"Measure/Measure");
    plugin.onClose();

    // Every ribbon icon, named relative to the build data folder, has to exist there as a file.
    for (const auto& button : context.window->button_order) {
        const std::wstring icon = context.window->buttons.at(button).image;
        EXPECT_TRUE(std::filesystem::exists(build_data_folder() / helper::to_path(icon)))
            << test_fakes::narrow(icon);
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, Texts, ::testing::Values(L"en-US", L"de-DE"));

} // namespace
} // namespace plugin_test
