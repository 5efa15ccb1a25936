// The "Overlay" dock: its rows, the enabled switch with the parameter rows and files, the
// refresh after a script file changed, and the "New Script" and "Edit Script" buttons.
#include <gtest/gtest.h>

#include "overlay_fixture.h"

namespace {

using overlay_test::OverlayDock;
using overlay_test::OverlayTest;

using overlay_test::cam;

// Each test starts with one device, "Cam", added to the fake context and opened, so its script
// manager exists before any dock is built; the helpers below only reach into the dock that open()
// returns.
class OverlayViewTest : public OverlayTest {
protected:
    OverlayViewTest() {
        context.add(L"Cam");
        plugin->deviceOpened(cam);
    }
    // Shows the dock through the plug-in and returns the newest dock the fake context recorded;
    // showing it again while it is open adds no dock, so back() stays the same object.
    OverlayDock& open() {
        plugin->showOverlayView();
        return *context.docks.back();
    }
    // Each row helper finds a dock row by its label and casts it to the fake row type the test
    // expects; the labels are the four the first test lists.
    std::shared_ptr<test_fakes::FakeListRow> scripts(OverlayDock& dock) {
        return dock.row<test_fakes::FakeListRow>("Overlays");
    }
    std::shared_ptr<test_fakes::FakeSwitchRow> enabled(OverlayDock& dock) {
        return dock.row<test_fakes::FakeSwitchRow>("Enabled");
    }
    std::shared_ptr<test_fakes::FakePushRow> button(OverlayDock& dock, const std::string& label) {
        return dock.row<test_fakes::FakePushRow>(label);
    }
    // Script files are read from and written to "scripts" under the application data path, so New
    // Script and Edit Script are checked against this folder.
    static std::filesystem::path scriptsFolder() { return application::data_path() / "scripts"; }
};

TEST_F(OverlayViewTest, TheDockHasTheGeneralRowsAndSelectsTheGeneralPage) {
    OverlayDock& dock = open();
    EXPECT_EQ(context.titles, std::vector<std::wstring>{L"Overlay"});
    EXPECT_EQ(dock.labels(),
              (std::vector<std::string>{"Overlays", "Enabled", "New Script", "Edit Script"}));
    // Every row sits on the empty page in the "General" group.
    for (const auto& row : dock.rows) {
        EXPECT_EQ(std::dynamic_pointer_cast<test_fakes::FakeRowBase>(row)->page, "");
        EXPECT_EQ(std::dynamic_pointer_cast<test_fakes::FakeRowBase>(row)->group, "General");
    }
    // The names are sorted before comparing, so the order in which the dock lists the scripts does
    // not matter.
    auto names = scripts(dock)->entries;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Caps", L"drawer", L"params", L"recorder"}));
    // With no script chosen, the switch is off and only New Script can be clicked.
    EXPECT_EQ(scripts(dock)->current, L"");
    EXPECT_FALSE(enabled(dock)->value);
    EXPECT_TRUE(button(dock, "New Script")->enabled);
    EXPECT_FALSE(button(dock, "Edit Script")->enabled);
    EXPECT_EQ(dock.selected, L"General");
    // count("focus") counts the raise calls the fake dock saw: one for the first show, then one
    // more for the second show below.
    EXPECT_EQ(dock.count("focus"), 1u);

    // The ribbon button again: the same dock, refreshed and raised.
    plugin->showOverlayView();
    EXPECT_EQ(context.docks.size(), 1u);
    EXPECT_EQ(dock.count("focus"), 2u);

    // Closed by the user: the next click builds a new one.
    dock.close();
    EXPECT_EQ(plugin->overlayView, nullptr);
    plugin->showOverlayView();
    EXPECT_EQ(context.docks.size(), 2u);
}

TEST_F(OverlayViewTest, SwitchingAScriptOnShowsItsParametersAndOffWritesTheirFile) {
    OverlayDock& dock = open();
    scripts(dock)->edit(L"params");
    // While the chosen script is disabled, no parameter rows are added.
    EXPECT_EQ(dock.count("addParameters"), 0u); // disabled: no parameter rows

    enabled(dock)->edit(true);
    EXPECT_TRUE(managerOf(L"Cam").getEnabled("params"));
    // Switching on adds one "Parameters" group with the rows in the order Size, Ratio, Show, Mode,
    // Tint; this is not the sorted order of the saved file.
    const std::size_t added = dock.count("addParameters:Parameters Size Ratio Show Mode Tint");
    EXPECT_EQ(added, 1u);
    EXPECT_TRUE(button(dock, "Edit Script")->enabled);
    // The rows write straight into the running script's parameters.
    ASSERT_EQ(dock.shownParameters.size(), 5u);
    // shownParameters[0] is Size; setting 64 on the row is seen at once in the script's own
    // parameters, so the rows edit the script's values rather than a copy.
    static_cast<helper::IntParameter&>(*dock.shownParameters[0]).setValue(64);
    EXPECT_EQ(plugin->getScript(L"params")->parameters.getIntValue(L"Size"), 64);

    // The clear count is noted first so that switching off is shown to clear the group exactly
    // once.
    const std::size_t cleared = dock.count("clear:Parameters");
    enabled(dock)->edit(false);
    EXPECT_FALSE(managerOf(L"Cam").getEnabled("params"));
    EXPECT_EQ(dock.count("clear:Parameters"), cleared + 1);
    EXPECT_FALSE(button(dock, "Edit Script")->enabled);
    // The file name is the device name, "_overlay_", the script name and ".json" in the data
    // folder; here Cam_overlay_params.json.
    const auto file = application::data_path() / "Cam_overlay_params.json";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_NE(helper::load_text_file(file).find("\"value\": 64"), std::string::npos);

    // On again: a fresh script object reads the file back.
    plugin->getScript(L"params")->parameters.setValue(L"Size", 1);
    helper::save_text_file(file, R"({"paramaters": {"Size": {"type": "INT", "value": 77}}})");
    enabled(dock)->edit(true);
    EXPECT_EQ(plugin->getScript(L"params")->parameters.getIntValue(L"Size"), 77);
}

TEST_F(OverlayViewTest, SwitchingOnRunsOnInitializeBeforeAndAfterReadingTheFile) {
    OverlayDock& dock = open();
    scripts(dock)->edit(L"recorder");
    // Clears the earlier call log so only the calls made by switching on are compared.
    takeCalls();
    enabled(dock)->edit(true);
    // Switching on a script that has no object runs onLoad once, then onInitialize twice, before
    // and after the stored values are applied.
    EXPECT_EQ(takeCalls(), "onLoad Cam\nonInitialize Cam\nonInitialize Cam\n");
    // Every later refresh of the chosen, enabled script runs it again.
    plugin->updateUi();
    // A UI refresh with recorder chosen and enabled runs onInitialize one more time.
    EXPECT_EQ(takeCalls(), "onInitialize Cam\n");
    // Choosing another entry shows that script's state.
    scripts(dock)->edit(L"drawer");
    EXPECT_FALSE(enabled(dock)->value);
    EXPECT_FALSE(button(dock, "Edit Script")->enabled);
    EXPECT_EQ(takeCalls(), "");
    scripts(dock)->edit(L"recorder");
    EXPECT_TRUE(enabled(dock)->value);
    EXPECT_EQ(takeCalls(), "onInitialize Cam\n");
}

TEST_F(OverlayViewTest, ARebuiltScriptRefreshesTheDockOnTheGuiTickWhenItIsShown) {
    OverlayDock& dock = open();
    scripts(dock)->edit(L"params");
    enabled(dock)->edit(true);
    const std::size_t before = dock.count("addParameters");

    // The watcher's callback only queues the refresh.
    app::ScriptManager& manager = managerOf(L"Cam");
    // reloadScriptItem is the call the file watcher makes when params.lua changes; here it is made
    // by hand.
    const auto entry = std::filesystem::directory_entry(scriptsFolder() / "params.lua");
    manager.reloadScriptItem(entry);
    // The rebuild only queues one timeout; the parameter rows are rebuilt once runTimeouts runs it
    // on the GUI tick.
    EXPECT_EQ(dock.count("addParameters"), before);
    EXPECT_EQ(plugin->timeoutCount(), 1u);
    plugin->runTimeouts();
    EXPECT_EQ(dock.count("addParameters"), before + 1);

    // Another script's rebuild does not refresh the dock.
    manager.setEnabled("drawer", true);
    manager.reloadScriptItem(std::filesystem::directory_entry(scriptsFolder() / "drawer.lua"));
    plugin->runTimeouts();
    EXPECT_EQ(dock.count("addParameters"), before + 1);
}

TEST_F(OverlayViewTest, TheDockFollowsTheSelectedDeviceAndClosesWithoutOne) {
    context.add(L"Other");
    plugin->deviceOpened({L"Other", L""});
    OverlayDock& dock = open();
    scripts(dock)->edit(L"params");
    enabled(dock)->edit(true); // on Other, the selected device
    EXPECT_TRUE(managerOf(L"Other").getEnabled("params"));
    EXPECT_FALSE(managerOf(L"Cam").getEnabled("params"));

    // After the selection moves to Cam, the switch shows Cam's state, and setting it to that state
    // enables nothing on Cam.
    context.selected = L"Cam";
    plugin->selectedDeviceChanged(cam);
    EXPECT_FALSE(enabled(dock)->value);
    EXPECT_FALSE(managerOf(L"Cam").getEnabled("params")); // setting the switch enabled nothing

    // With both devices removed from the context none is selected, so closing Cam closes the dock
    // and clears overlayView.
    context.remove(L"Cam");
    context.remove(L"Other");
    plugin->deviceClosed(cam);
    EXPECT_EQ(dock.count("close"), 1u);
    EXPECT_EQ(plugin->overlayView, nullptr);
}

TEST_F(OverlayViewTest, NewScriptWritesTheTemplateAndAsksToRestart) {
    OverlayDock& dock = open();
    // application->input is what the fake filename prompt returns; window->answers are the yes/no
    // replies in order.
    application->input = L"clock";
    context.window->answers = {false}; // no restart
    button(dock, "New Script")->click();

    EXPECT_EQ(application->inputs, std::vector<std::wstring>{L"New Script File|Filename"});
    const auto file = scriptsFolder() / "clock.lua";
    EXPECT_EQ(helper::load_text_file(file), "function onInitialize()\n"
                                            "-- initialization code here\n"
                                            "end\n"
                                            "\n"
                                            "function onLoad()\n"
                                            "-- initialization code here\n"
                                            "end\n"
                                            "\n"
                                            "function onRender()\n"
                                            "-- rendering code here.\n"
                                            "end\n"
                                            "\n"
                                            "function onClose()\n"
                                            "-- deinitialization code here\n"
                                            "end\n");
    // Exactly one question is asked, the restart warning; answering No leaves exitCodes empty.
    ASSERT_EQ(context.window->questions.size(), 1u);
    EXPECT_EQ(context.window->questions[0].title, L"Warning");
    EXPECT_EQ(context.window->questions[0].text, L"Application needs to be restarted. Continue?");
    EXPECT_TRUE(application->exitCodes.empty());
    // Listed at the next start only.
    EXPECT_EQ(plugin->availableScripts().size(), 4u);

    // An existing file: No to the overwrite question leaves it and asks nothing more.
    helper::save_text_file(file, "-- mine");
    context.window->questions.clear();
    context.window->answers = {false};
    button(dock, "New Script")->click();
    EXPECT_EQ(helper::load_text_file(file), "-- mine");
    ASSERT_EQ(context.window->questions.size(), 1u);
    EXPECT_EQ(context.window->questions[0].title, L"Error");
    EXPECT_EQ(context.window->questions[0].text,
              L"The file already exists. Do you want to overwrite it?");

    // Yes twice: overwritten, the window's close handlers run, then the restart exit code.
    int closes = 0;
    context.window->onClose += [&](app::IViewBase* sender) {
        EXPECT_EQ(sender, nullptr);
        ++closes;
    };
    context.window->answers = {true, true};
    button(dock, "New Script")->click();
    EXPECT_EQ(helper::load_text_file(file).substr(0, 23), "function onInitialize()");
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(application->exitCodes, std::vector<int>{-1});
    std::filesystem::remove(file);
}

TEST_F(OverlayViewTest, NewScriptNamesArePlainFileNamesOfTheScriptsFolder) {
    OverlayDock& dock = open();
    // Each name that climbs out of the folder, names a subfolder, or is "." or "..", gets one
    // error message and no question, and no file is written.
    for (const wchar_t* name : {L"../outside", L"sub/inner", L"..", L".", L"a\\b"}) {
        SCOPED_TRACE(helper::wstring_to_utf8(name));
        application->input = name;
        context.window->messages.clear();
        button(dock, "New Script")->click();
        ASSERT_EQ(context.window->messages.size(), 1u);
        EXPECT_EQ(context.window->messages[0].title, L"Error");
        EXPECT_EQ(context.window->messages[0].text,
                  Localization::getString("Overlay/InvalidScriptName"));
        EXPECT_TRUE(context.window->questions.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(application::data_path() / "outside.lua"));
    EXPECT_FALSE(std::filesystem::exists(scriptsFolder() / "sub"));

    // Cancelled or empty: nothing at all.
    for (const std::optional<std::wstring>& input :
         {std::optional<std::wstring>{}, std::optional<std::wstring>{L""}}) {
        application->input = input;
        button(dock, "New Script")->click();
    }
    EXPECT_TRUE(context.window->questions.empty());
}

TEST_F(OverlayViewTest, EditScriptOpensTheListedFileWithoutAShell) {
    OverlayDock& dock = open();
    scripts(dock)->edit(L"Caps");
    button(dock, "Edit Script")->click();
    scripts(dock)->edit(L"params");
    button(dock, "Edit Script")->click();
    // The opened path keeps the listed file's own extension case ("Caps.LUA") and is built from
    // the scripts folder.
    EXPECT_EQ(application->opened,
              (std::vector<std::wstring>{helper::to_wstring(scriptsFolder() / "Caps.LUA"),
                                         helper::to_wstring(scriptsFolder() / "params.lua")}));
    // With no application context, the click opens nothing and the list stays at two paths.
    application::set_context(nullptr);
    button(dock, "Edit Script")->click();
    EXPECT_EQ(application->opened.size(), 2u);
}

TEST_F(OverlayViewTest, EditScriptTellsTheUserWhenNoProgramOpensTheFile) {
    OverlayDock& dock = open();
    scripts(dock)->edit(L"params");
    // When the fake opener reports failure, the error message holds the full script path on a line
    // of its own, between two newlines.
    application->opens = false; // a desktop without an opener
    button(dock, "Edit Script")->click();
    ASSERT_EQ(context.window->messages.size(), 1u);
    EXPECT_EQ(context.window->messages[0].title, L"Error");
    const std::wstring path = helper::to_wstring(scriptsFolder() / "params.lua");
    EXPECT_NE(context.window->messages[0].text.find(L"\n" + path + L"\n"), std::wstring::npos)
        << helper::wstring_to_utf8(context.window->messages[0].text);
}

} // namespace
