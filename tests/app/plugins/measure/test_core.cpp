// The plug-in's life: settings files, workspaces across device events, the buttons without a
// device and the selected microscope and magnification.

#include "helper/folders.h"
#include "log_capture.h"
#include "plugin_fixture.h"

#include "app_core/application_paths.h"

namespace plugin_test {
namespace {

using Devices = PluginTest;
using SettingsFiles = PluginTest;

// Camera A at 640 x 480 is replaced by camera B at 1280 x 960. The workspace is kept and its
// points are scaled by 2: (100,100) becomes (200,200) and (200,100) becomes (400,200).
TEST_F(Devices, ASwitchedCameraKeepsTheObjectsScaledToItsImage) {
    const auto kept = workspace();
    const auto line = drawLine({100, 100}, {200, 100});

    // The host swaps camera A (640 x 480) for camera B (1280 x 960).
    plugin->beginDeviceUpdate();
    plugin->deviceClosed(cameraA);
    EXPECT_FALSE(kept->layoutValid) << "nothing is drawn between the two devices";
    context.addDevice(cameraB, 1280, 960);
    // The new device must be the selected one before deviceUpdated runs.
    context.selected = context.open.back();
    plugin->deviceUpdated(cameraB);

    EXPECT_EQ(workspace(cameraB), kept);
    EXPECT_EQ(kept->id, cameraB);
    EXPECT_TRUE(kept->layoutValid);
    ASSERT_EQ(kept->objects.size(), 1u);
    EXPECT_EQ(line->points()[0], (Point{200, 200}));
    EXPECT_EQ(line->points()[1], (Point{400, 200}));
    // Once the update ends, both the update flag and the held workspace are cleared.
    EXPECT_FALSE(plugin->beginDeviceUpdate_);
    EXPECT_FALSE(plugin->keptWorkspace);
    EXPECT_EQ(plugin->selectedVideoFormat.width, 1280u);
}

// An update with no close in between leaves the line at (100,100) and the layout valid.
TEST_F(Devices, AnUpdateWithoutAClosedDeviceTouchesNoObjects) {
    const auto line = drawLine({100, 100}, {200, 100});
    plugin->beginDeviceUpdate();
    plugin->deviceUpdated(cameraA);
    EXPECT_FALSE(plugin->beginDeviceUpdate_);
    EXPECT_EQ(line->points()[0], (Point{100, 100}));
    EXPECT_TRUE(workspace()->layoutValid);
}

// A close outside an update gives a fresh, empty workspace with only the default microscope.
TEST_F(Devices, ClosingADeviceDropsItsWorkspace) {
    const auto before = workspace();
    drawLine({100, 100}, {200, 100});
    plugin->deviceClosed(cameraA);
    const auto after = workspace();
    EXPECT_NE(after, before);
    EXPECT_TRUE(after->objects.empty());
    EXPECT_EQ(after->microscopeNames(), std::vector<std::wstring>{L"Microscope 1"});
}

// Both the fake device's format and the view's image size change before the plug-in is told.
// Halving 640 x 480 to 320 x 240 maps (320,240) to (160,120) and (640,240) to (320,120).
TEST_F(Devices, ANewResolutionRestoresTheObjectsFromTheirRelativePoints) {
    const auto line = drawLine({320, 240}, {640, 240});
    context.fake(0).setFormat(320, 240);
    viewA->setImageSize({320, 240});
    plugin->deviceResolutionChanged(cameraA);
    EXPECT_EQ(line->points()[0], (Point{160, 120}));
    EXPECT_EQ(line->points()[1], (Point{320, 120}));
}

// docks[0] is the microscope dock and docks[1] the appearance dock, in click order. With no device
// selected, updateUi closes both and clears the plug-in's pointers.
TEST_F(Devices, WithoutADeviceTheDocksClose) {
    ribbonButton("dialogs", L"Measure/Microscope").click();
    ribbonButton("dialogs", L"Measure/Appearance").click();
    ASSERT_NE(plugin->microscopeView, nullptr);
    ASSERT_NE(plugin->appearanceView, nullptr);
    context.selected.reset();
    plugin->updateUi();
    EXPECT_EQ(plugin->microscopeView, nullptr);
    EXPECT_EQ(plugin->appearanceView, nullptr);
    EXPECT_TRUE(context.docks[0]->closed);
    EXPECT_TRUE(context.docks[1]->closed);
}

// With no device selected, both lookups return empty and log why.
TEST_F(Devices, TheSelectedMicroscopeAndMagnificationOrAnError) {
    ASSERT_TRUE(plugin->selectedMicroscope());
    EXPECT_EQ(plugin->selectedMicroscope()->name, L"Microscope 1");
    EXPECT_EQ(plugin->selectedConfig()->name->value, L"1x");
    context.selected.reset();
    LogCapture log;
    EXPECT_FALSE(plugin->selectedMicroscope());
    EXPECT_FALSE(plugin->selectedConfig());
    EXPECT_TRUE(log.contains("PluginMeasure::selectedMicroscope: No Microscope selected."));
    EXPECT_TRUE(
        log.contains("PluginMeasure::selectedConfig: No Microscope magnification selected."));
}

TEST_F(SettingsFiles, DamagedFilesLeaveTheDefaultsAndTheRibbonIsStillBuilt) {
    // The first plug-in is closed and dropped before the files are damaged; closing it writes the
    // settings files, which would otherwise cover the damaged ones.
    plugin->onClose();
    plugin.reset();
    const auto folder = application::data_path();
    helper::save_text_file(folder / "measure-settings.json", "{ not json");
    helper::save_text_file(folder / "measure-appearance.json", "[1, 2");
    Measure::MeasureAppearance::Instance().setValue(L"LineWidth", 7);
    app::GlobalSettings::Instance().setStringValue(L"lastDirectory", L"");
    // Puts the appearance store back to a default-constructed instance's values, so the LineWidth
    // of 1 expected after loading is the default.
    Measure::MeasureAppearance::Instance().deserialize(Measure::MeasureAppearance().serialize());

    LogCapture log;
    measure_test::FakePluginContext fresh;
    fresh.addDevice(cameraA, 640, 480);
    app::PluginMeasure second(&fresh);
    second.onLoad();
    EXPECT_TRUE(log.contains("measure-appearance.json' cannot be read")) << log.text();
    // The empty lastDirectory set above reads back as "/" after the damaged settings file.
    EXPECT_EQ(app::GlobalSettings::Instance().getStringValue(L"lastDirectory"), L"/");
    EXPECT_EQ(Measure::MeasureAppearance::Instance().getIntValue(L"LineWidth"), 1);
    // Eight tools show that the ribbon was still built.
    EXPECT_EQ(second.toolInput.tools.size(), 8u);
    second.onClose();
}

TEST_F(SettingsFiles, TheSettingsAreWrittenAtCloseAndReadAtTheNextLoad) {
    app::GlobalSettings::Instance().setStringValue(L"lastDirectory", L"/srv/images");
    Measure::MeasureAppearance::Instance().setValue(L"FontSize", 21);
    plugin->onClose();
    plugin.reset();
    const auto folder = application::data_path();
    EXPECT_TRUE(std::filesystem::exists(folder / "measure-settings.json"));
    EXPECT_TRUE(std::filesystem::exists(folder / "measure-appearance.json"));

    // The values in memory are changed before the second load, so 21 and /srv/images can only come
    // from the files written at close.
    app::GlobalSettings::Instance().setStringValue(L"lastDirectory", L"/");
    Measure::MeasureAppearance::Instance().setValue(L"FontSize", 13);
    measure_test::FakePluginContext fresh;
    app::PluginMeasure second(&fresh);
    second.onLoad();
    EXPECT_EQ(app::GlobalSettings::Instance().getStringValue(L"lastDirectory"), L"/srv/images");
    EXPECT_EQ(Measure::MeasureAppearance::Instance().getIntValue(L"FontSize"), 21);
    second.onClose();
}

} // namespace
} // namespace plugin_test
