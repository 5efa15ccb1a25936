// A device's overlay settings files: which scripts are enabled and the scripts' parameter
// values, written when the device closes and applied when it opens.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "overlay_fixture.h"

namespace {

using overlay_test::OverlayTest;

class OverlaySettingsTest : public OverlayTest {
protected:
    OverlaySettingsTest() { context.add(L"Cam"); }
    // The file name the plug-in context gives the device, plus the suffix.
    static std::string fileOf(const std::string& suffix) {
        return helper::wstring_to_utf8(
                   app::Plugin::PluginContext::getDeviceFilename(overlay_test::cam)) +
               suffix;
    }
    std::string listText() { return helper::load_text_file(dataFile(fileOf("_overlays.json"))); }
    void writeList(const std::string& text) {
        helper::save_text_file(dataFile(fileOf("_overlays.json")), text);
    }
    app::ScriptManager& manager() { return managerOf(L"Cam"); }
    int size() {
        const auto script = manager().getScript("params");
        return script ? script->parameters.getIntValue(L"Size") : -1;
    }
};

TEST_F(OverlaySettingsTest, ClosingWritesTheListWithSortedKeysAndTheParametersOfScriptObjects) {
    plugin->deviceOpened(overlay_test::cam);
    plugin->setScriptEnabled(L"params", true);
    plugin->getScript(L"params")->parameters.setValue(L"Size", 42);
    plugin->setScriptEnabled(L"recorder", true);
    plugin->setScriptEnabled(L"recorder", false); // disabled, with a script object
    const std::string paramsText = manager().serialize("params");
    const std::string recorderText = manager().serialize("recorder");

    plugin->deviceClosed(overlay_test::cam);

    EXPECT_EQ(listText(), "{\n"
                          "    \"overlays\": {\n"
                          "        \"Caps\": {\n"
                          "            \"enabled\": false\n"
                          "        },\n"
                          "        \"drawer\": {\n"
                          "            \"enabled\": false\n"
                          "        },\n"
                          "        \"params\": {\n"
                          "            \"enabled\": true\n"
                          "        },\n"
                          "        \"recorder\": {\n"
                          "            \"enabled\": false\n"
                          "        }\n"
                          "    }\n"
                          "}");
    const std::string params = helper::load_text_file(dataFile(fileOf("_overlay_params.json")));
    EXPECT_EQ(params, paramsText);
    // The parameter file's keys are sorted too, whatever the declaration order.
    EXPECT_LT(params.find("\"Mode\""), params.find("\"Ratio\""));
    EXPECT_LT(params.find("\"Ratio\""), params.find("\"Show\""));
    EXPECT_LT(params.find("\"Show\""), params.find("\"Size\""));
    EXPECT_LT(params.find("\"Size\""), params.find("\"Tint\""));
    EXPECT_EQ(nlohmann::json::parse(params)["paramaters"]["Size"]["value"], 42);
    EXPECT_EQ(helper::load_text_file(dataFile(fileOf("_overlay_recorder.json"))), recorderText);
    EXPECT_FALSE(std::filesystem::exists(dataFile(fileOf("_overlay_drawer.json"))));
    EXPECT_EQ(workspaces(), 0u);
}

TEST_F(OverlaySettingsTest, OpeningRestoresEnabledScriptsAndValuesAndClosesStoredDisabledOnes) {
    plugin->deviceOpened(overlay_test::cam);
    plugin->setScriptEnabled(L"params", true);
    plugin->getScript(L"params")->parameters.setValue(L"Size", 42);
    plugin->setScriptEnabled(L"recorder", true);
    plugin->setScriptEnabled(L"recorder", false);
    plugin->deviceClosed(overlay_test::cam);
    takeCalls();

    plugin->deviceOpened(overlay_test::cam);
    EXPECT_TRUE(manager().getEnabled("params"));
    EXPECT_EQ(size(), 42);
    // Loaded, initialised and closed again; its values can still be shown and saved.
    EXPECT_FALSE(manager().getEnabled("recorder"));
    EXPECT_NE(manager().getScript("recorder"), nullptr);
    EXPECT_EQ(takeCalls(), "onLoad Cam\nonInitialize Cam\nonClose Cam\n");
    // Every script of the list is loaded, even one that was never enabled.
    EXPECT_FALSE(manager().getEnabled("drawer"));
    EXPECT_NE(manager().getScript("drawer"), nullptr);

    // Every open applies the file again.
    manager().getScript("params")->parameters.setValue(L"Size", 7);
    plugin->deviceUpdated(overlay_test::cam);
    EXPECT_EQ(size(), 42);
}

TEST_F(OverlaySettingsTest, ADeviceSeenForTheFirstTimeHasEveryScriptDisabled) {
    plugin->deviceOpened(overlay_test::cam);
    for (const auto& item : manager().items()) {
        EXPECT_FALSE(item.enabled);
        EXPECT_EQ(item.script, nullptr);
    }
    EXPECT_TRUE(log.text().empty()) << log.text();
}

struct ListCase {
    const char* text;
    bool paramsEnabled; // after the load; the file enables recorder in every case
    bool recorderEnabled;
    const char* logged; // an error logged, or ""
};

TEST_F(OverlaySettingsTest, ListFilesThatCannotBeAppliedLeaveScriptsAsTheyAre) {
    const std::vector<ListCase> cases = {
        {R"({"overlays": {"params": {"enabled": 1}, "recorder": {"enabled": true}}})", false, true,
         ""},
        {R"({"overlays": {"params": {"enabled": "true"}, "recorder": {"enabled": true}}})", false,
         true, ""},
        {R"({"overlays": {"params": {"enabled": null}, "recorder": {"enabled": true}}})", false,
         true, ""},
        {R"({"overlays": {"params": {}, "unknown": {"enabled": true}, "recorder": {"enabled": true}}})",
         false, true, ""},
        {R"({"other": {"params": {"enabled": true}}})", false, false, ""},
        {"", false, false, ""},
        {"not json", false, false, "error|Failed PluginOverlay::loadOverlayForDevice. what(): "},
        {R"({"overlays": [1, 2]})", false, false,
         "error|Failed PluginOverlay::loadOverlayForDevice. what(): "},
        {R"([1, 2])", false, false, "error|Failed PluginOverlay::loadOverlayForDevice. what(): "},
        {R"({"overlays": {"params": true}})", false, false,
         "error|Failed PluginOverlay::loadOverlayForDevice. what(): "},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.text);
        writeList(c.text);
        LogCapture caseLog;
        app::ScriptManager& fresh = manager(); // a new device: all disabled
        plugin->loadOverlay(&fresh, overlay_test::cam);
        EXPECT_EQ(fresh.getEnabled("params"), c.paramsEnabled);
        EXPECT_EQ(fresh.getEnabled("recorder"), c.recorderEnabled);
        if (*c.logged) {
            EXPECT_NE(caseLog.text().find(c.logged), std::string::npos) << caseLog.text();
        } else {
            EXPECT_EQ(caseLog.text().find("error|"), std::string::npos) << caseLog.text();
        }
        // The next case starts from a fresh workspace.
        std::lock_guard lock(plugin->plugin_mutex);
        plugin->workspace_map.clear();
    }
}

TEST_F(OverlaySettingsTest, ClosingADeviceWhoseSettingsWereNotLoadedKeepsItsStoredList) {
    const std::string stored = R"({"overlays": {"params": {"enabled": true}}})";
    writeList(stored);
    plugin->deviceClosed(overlay_test::cam); // no workspace
    EXPECT_EQ(listText(), stored);
    plugin->getScriptManager(); // a workspace made by a dock refresh, not by the open
    plugin->deviceClosed(overlay_test::cam);
    EXPECT_EQ(listText(), stored);
    EXPECT_EQ(workspaces(), 0u);
}

TEST_F(OverlaySettingsTest, AnUnwritableDataFolderIsLoggedAndNothingIsWritten) {
    plugin->deviceOpened(overlay_test::cam);
    plugin->setScriptEnabled(L"params", true);
    // A folder where the list file should be.
    std::filesystem::create_directories(dataFile(fileOf("_overlays.json")) / "x");
    plugin->deviceClosed(overlay_test::cam);
    EXPECT_TRUE(log.contains("error|Failed DeviceInstance::saveOverlay(). what(): ")) << log.text();
    EXPECT_FALSE(std::filesystem::exists(dataFile(fileOf("_overlay_params.json"))));
    std::filesystem::remove_all(dataFile(fileOf("_overlays.json")));
}

TEST_F(OverlaySettingsTest, OneScriptsParameterFileOfTheSelectedDevice) {
    plugin->deviceOpened(overlay_test::cam);
    plugin->setScriptEnabled(L"params", true);
    plugin->getScript(L"params")->parameters.setValue(L"Size", 33);
    plugin->serializeScript("params");
    const auto file = dataFile(fileOf("_overlay_params.json"));
    EXPECT_EQ(helper::load_text_file(file), manager().serialize("params"));

    plugin->getScript(L"params")->parameters.setValue(L"Size", 1);
    plugin->deserializeScript("params");
    EXPECT_EQ(size(), 33);

    // A script without a script object has nothing to write: the stored file stays.
    helper::save_text_file(dataFile(fileOf("_overlay_drawer.json")), "kept");
    plugin->serializeScript("drawer");
    EXPECT_EQ(helper::load_text_file(dataFile(fileOf("_overlay_drawer.json"))), "kept");

    // No file: the values the script has stay, and the reader says so at info level.
    std::filesystem::remove(file);
    plugin->deserializeScript("params");
    EXPECT_EQ(size(), 33);
    EXPECT_TRUE(log.contains("info|Failed to load file")) << log.text();

    // Without a selected device nothing happens.
    context.selected.clear();
    plugin->serializeScript("params");
    EXPECT_FALSE(std::filesystem::exists(file));
}

} // namespace
