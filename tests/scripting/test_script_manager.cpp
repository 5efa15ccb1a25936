// The script manager of one device: its items, enabling and disabling with the scripts'
// callbacks, drawing, rebuilding a changed script and the parameter texts and files.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "helper/text.h"
#include "recording_driver.h"
#include "script_files_fixture.h"
#include "scripting/lua_script.h"
#include "scripting/script_error_log.h"
#include "zorgx/graphics.h"

namespace {

using scripting_test::ScriptFilesTest;

// The fixture writes three scripts, builds a file manager over the scripts folder, and builds one
// script manager on top of it.
class ScriptManagerTest : public ScriptFilesTest {
protected:
    // The scripts a.lua (recording, declaring "Size"), b.lua (recording) and c.lua (drawing
    // a line), listed in this order.
    void SetUp() override {
        // Scripts made by recordingScript report each callback to takeCalls as "<name>
        // <callback>". c.lua reports nothing and only draws.
        writeScript("a.lua", recordingScript("a", "addIntParameter('Size', 0, 100, 5)"));
        writeScript("b.lua", recordingScript("b"));
        writeScript("c.lua", "function onRender() drawLine(1, 2, 3, 4) end\n");
        files = makeFiles();
        manager = std::make_unique<app::ScriptManager>(*files);
    }
    // The manager is built from *files, so it is destroyed first.
    void TearDown() override {
        manager.reset();
        files.reset();
    }
    // Returns -1 when the manager holds no script object, so a missing object is told apart from
    // any stored value.
    int sizeOf(const std::string& name) {
        const auto script = manager->getScript(name);
        return script ? script->parameters.getIntValue(L"Size") : -1;
    }
    // reloadScriptItem takes a directory entry, so this builds one for a file in the scripts
    // folder.
    std::filesystem::directory_entry entryOf(const std::string& fileName) {
        return std::filesystem::directory_entry(scriptsFolder() / fileName);
    }

    std::unique_ptr<app::ScriptFileManager> files;
    std::unique_ptr<app::ScriptManager> manager;
};

std::vector<std::string> stems(const std::vector<app::ScriptItem>& items) {
    std::vector<std::string> result;
    for (const auto& item : items) {
        result.push_back(item.stem());
    }
    return result;
}

// Items start disabled, with no script object, and carry their file's current write time.
TEST_F(ScriptManagerTest, ListsTheScriptsOfTheFolderDisabledAndWithoutScriptObjects) {
    const auto items = manager->items();
    auto names = stems(items);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
    for (const auto& item : items) {
        EXPECT_FALSE(item.enabled);
        EXPECT_EQ(item.script, nullptr);
        EXPECT_EQ(item.path.parent_path(), scriptsFolder());
        EXPECT_EQ(item.lastWriteTime, std::filesystem::last_write_time(item.path));
    }
    // Same order as the file manager's list.
    EXPECT_EQ(stems(files->items()), stems(items));
}

// Enabling runs onLoad, and disabling runs onClose but keeps the object.
TEST_F(ScriptManagerTest, EnableDisableAndEnableAgainCallOnLoadOnCloseAndOnLoadAgain) {
    manager->setEnabled("a", true);
    EXPECT_TRUE(manager->getEnabled("a"));
    EXPECT_EQ(takeCalls(), "a onLoad\n");
    const auto first = manager->getScript("a");
    ASSERT_NE(first, nullptr);
    first->parameters.setValue(L"Size", 42);

    manager->setEnabled("a", false);
    EXPECT_FALSE(manager->getEnabled("a"));
    EXPECT_EQ(takeCalls(), "a onClose\n");
    // The object stays, so its parameters can still be shown and saved.
    EXPECT_EQ(manager->getScript("a"), first);

    // Enabled again: a fresh object from the file's current text, loaded again, with the
    // parameter value it had.
    rewriteScript("a.lua", recordingScript("a2", "addIntParameter('Size', 0, 100, 5)"));
    manager->setEnabled("a", true);
    EXPECT_EQ(takeCalls(), "a2 onLoad\n");
    EXPECT_NE(manager->getScript("a"), first);
    // The new object starts with the value 42 that the old one held, not the declared default of
    // 5.
    EXPECT_EQ(sizeOf("a"), 42);
}

// Asking for the state a script already has runs no callback and keeps the same object.
TEST_F(ScriptManagerTest, RepeatingTheCurrentStateOrAnUnknownNameChangesNothing) {
    manager->setEnabled("b", false);
    manager->setEnabled("b", true);
    const auto script = manager->getScript("b");
    manager->setEnabled("b", true);
    EXPECT_EQ(manager->getScript("b"), script);
    manager->setEnabled("b", false);
    manager->setEnabled("b", false);
    EXPECT_EQ(takeCalls(), "b onLoad\nb onClose\n");

    // The names "B", "b.lua" and "" match no item, since items are found by exact stem. Every
    // method ignores them, and no callback runs.
    for (const std::string name : {"x", "B", "b.lua", ""}) {
        manager->setEnabled(name, true);
        manager->initialize(name);
        manager->deserialize(name, R"({"paramaters": {}})");
        EXPECT_FALSE(manager->getEnabled(name)) << name;
        EXPECT_EQ(manager->serialize(name), "") << name;
        EXPECT_EQ(manager->getScript(name), nullptr) << name;
    }
    EXPECT_EQ(takeCalls(), "");
}

// initialize runs onInitialize on whatever object exists, enabled or disabled. With no object it
// does nothing, and setEnabled never runs onInitialize itself.
TEST_F(ScriptManagerTest, InitializeRunsOnInitializeOfEnabledAndDisabledScriptObjects) {
    manager->initialize("a"); // no object yet
    manager->setEnabled("a", true);
    manager->initialize("a");
    manager->setEnabled("a", false);
    manager->initialize("a");
    EXPECT_EQ(takeCalls(), "a onLoad\na onInitialize\na onClose\na onInitialize\n");
}

// With nothing enabled, a frame draws nothing.
TEST_F(ScriptManagerTest, RendersTheEnabledScriptsInItemOrderAndRefusesANullGraphics) {
    auto driver = std::make_shared<zorgx_test::RecordingDriver>();
    zorgx::Graphics graphics(driver, std::make_shared<zorgx_test::FakeContext>(64, 48));

    manager->onRender(&graphics);
    EXPECT_EQ(takeCalls(), "");
    EXPECT_EQ(driver->count("drawLine"), 0u);

    for (const char* name : {"a", "b", "c"}) {
        manager->setEnabled(name, true);
    }
    takeCalls();
    manager->setEnabled("a", false);
    takeCalls();
    manager->onRender(&graphics);
    // Disabled a is skipped; c reports no callbacks but its drawLine reaches the driver once.
    EXPECT_EQ(takeCalls(), "b onRender\n");
    EXPECT_EQ(driver->count("drawLine"), 1u);

    // A null graphics logs an error and runs no script at all.
    manager->onRender(nullptr);
    EXPECT_TRUE(log.contains("error|ScriptManager::onRender -> zorgx::Graphics not available."));
    EXPECT_EQ(takeCalls(), "");
}

// Rebuilding on a change keeps a value only when the same name is declared again with the same
// kind.
TEST_F(ScriptManagerTest, ARebuildKeepsTheValuesOfParametersDeclaredAgainWithTheSameKind) {
    rewriteScript("a.lua", recordingScript("a", "addIntParameter('Size', 0, 100, 5) "
                                                "addIntParameter('Kind', 0, 10, 1) "
                                                "addIntParameter('Gone', 0, 10, 1)"));
    manager->setEnabled("a", true);
    const auto old = manager->getScript("a");
    old->parameters.setValue(L"Size", 80);
    old->parameters.setValue(L"Kind", 7);
    old->parameters.setValue(L"Gone", 9);
    takeCalls();
    std::vector<std::wstring> reloaded;
    manager->setReloadCallback([&](const std::wstring& name) { reloaded.push_back(name); });

    // New limits for Size, another kind for Kind, Gone dropped, New added.
    rewriteScript("a.lua", recordingScript("a", "addIntParameter('Size', 0, 50, 5) "
                                                "addBoolParameter('Kind', true) "
                                                "addIntParameter('New', 0, 10, 3)"));
    // The rebuild makes a new object, runs onLoad then onInitialize, and reports the stem through
    // the reload callback.
    manager->reloadScriptItem(entryOf("a.lua"));

    EXPECT_EQ(takeCalls(), "a onLoad\na onInitialize\n");
    const auto script = manager->getScript("a");
    ASSERT_NE(script, old);
    // The kept value 80 is brought within the new maximum of 50.
    EXPECT_EQ(script->parameters.getIntValue(L"Size"), 50); // 80 within the new limits
    EXPECT_TRUE(script->parameters.getBoolValue(L"Kind"));  // the new kind's own value
    EXPECT_EQ(script->parameters.getIntValue(L"New"), 3);
    EXPECT_EQ(script->parameters.parameterList.size(), 3u);
    EXPECT_EQ(reloaded, std::vector<std::wstring>{L"a"});
    EXPECT_TRUE(manager->getEnabled("a"));
}

// A script that keeps rewriting its own file is rebuilt again and again; what it logged stays
// recorded across the rebuilds, so a text it keeps logging is told once, and new texts only up
// to the limit. Enabling the script again tells afresh.
TEST_F(ScriptManagerTest, RebuildsKeepTheRecordOfWhatTheScriptLogged) {
    // Each rewrite gives c.lua a top-level error whose text changes with n, and an onRender error
    // whose text is always the same. The script is then rebuilt.
    const auto rewrite = [&](int n) {
        // A file error that is the same every time, and one that is new every time.
        writeScript("c.lua", "function onRender() error('same in onRender', 0) end\n"
                             "error('top level " +
                                 std::to_string(n) + "', 0)\n");
        manager->reloadScriptItem(entryOf("c.lua"));
    };
    zorgx::Graphics graphics(std::make_shared<zorgx_test::RecordingDriver>(),
                             std::make_shared<zorgx_test::FakeContext>(64, 48));
    LogCapture capture;
    const auto count = [&](const std::string& part) {
        const auto lines = capture.lines();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        });
    };
    manager->setEnabled("c", true);
    for (int n = 0; n < 50; ++n) {
        rewrite(n);
        manager->onRender(&graphics);
    }
    // The repeated onRender text is logged once. New top-level texts are logged up to max_texts,
    // then one notice follows, so the last one, 49, never appears.
    EXPECT_EQ(count("LUA: error running function onRender: same in onRender"), 1);
    EXPECT_EQ(count("LUA: error running script 'c.lua': top level"),
              static_cast<long>(app::ScriptErrorLog::max_texts));
    EXPECT_EQ(count("keeps failing to load with new errors"), 1);
    EXPECT_EQ(count("top level 49"), 0);

    // Disabling and enabling again clears the record, so both texts are told afresh.
    manager->setEnabled("c", false);
    manager->setEnabled("c", true);
    manager->onRender(&graphics);
    EXPECT_EQ(count("same in onRender"), 2) << capture.text();
    EXPECT_EQ(count("top level 49"), 1) << capture.text();
}

// A rebuild request for a disabled script, or for one never enabled, runs no callback and does not
// call the reload callback.
TEST_F(ScriptManagerTest, ADisabledScriptIsNotRebuiltButReadsTheNewTextWhenEnabled) {
    std::vector<std::wstring> reloaded;
    manager->setReloadCallback([&](const std::wstring& name) { reloaded.push_back(name); });
    manager->setEnabled("b", true);
    manager->setEnabled("b", false);
    takeCalls();
    rewriteScript("b.lua", recordingScript("b-new"));
    manager->reloadScriptItem(entryOf("b.lua"));
    manager->reloadScriptItem(entryOf("a.lua")); // never enabled
    EXPECT_EQ(takeCalls(), "");
    EXPECT_TRUE(reloaded.empty());

    // Enabling later reads the file's current text, so the new object reports as b-new.
    manager->setEnabled("b", true);
    EXPECT_EQ(takeCalls(), "b-new onLoad\n");
}

// Serialization needs a script object: a never-enabled script gives an empty text, while disabled
// b still has its object.
TEST_F(ScriptManagerTest, SerializeDeserializeAndSaveWorkOnScriptObjectsOnly) {
    EXPECT_EQ(manager->serialize("a"), ""); // never enabled
    manager->setEnabled("a", true);
    manager->setEnabled("b", true);
    manager->setEnabled("b", false); // disabled, with a script object

    const std::string text = manager->serialize("a");
    const auto json = nlohmann::json::parse(text);
    EXPECT_EQ(json["paramaters"]["Size"]["value"], 5);

    // Deserializing sets the stored value, while an empty or malformed text leaves it unchanged.
    manager->deserialize("a", R"({"paramaters": {"Size": {"type": "INT", "value": 12}}})");
    EXPECT_EQ(sizeOf("a"), 12);
    manager->deserialize("a", "");
    manager->deserialize("a", "not json");
    EXPECT_EQ(sizeOf("a"), 12);

    const auto folder = home.path() / "out";
    std::filesystem::create_directories(folder);
    helper::save_text_file(folder / "dev_overlay_c.json", "untouched");
    // save writes "<prefix>_overlay_<stem>.json" for each script with an object. c never had one,
    // so its file is untouched.
    manager->save(folder, "dev");
    EXPECT_EQ(helper::load_text_file(folder / "dev_overlay_a.json"), manager->serialize("a"));
    EXPECT_EQ(helper::load_text_file(folder / "dev_overlay_b.json"), manager->serialize("b"));
    EXPECT_EQ(helper::load_text_file(folder / "dev_overlay_c.json"), "untouched");

    // A folder that cannot be written to ends the save with the writer's exception.
    EXPECT_THROW(manager->save(home.path() / "missing", "dev"), std::runtime_error);
}

// Two managers on one file manager keep separate enabled flags, separate objects and separate
// values.
TEST_F(ScriptManagerTest, TwoManagersHaveTheirOwnEnabledFlagsScriptsAndValues) {
    app::ScriptManager other(*files);
    manager->setEnabled("a", true);
    other.setEnabled("a", true);
    manager->getScript("a")->parameters.setValue(L"Size", 1);
    other.getScript("a")->parameters.setValue(L"Size", 2);
    EXPECT_NE(manager->getScript("a"), other.getScript("a"));
    EXPECT_EQ(sizeOf("a"), 1);
    other.setEnabled("a", false);
    EXPECT_TRUE(manager->getEnabled("a"));
}

TEST_F(ScriptManagerTest, FilesWhoseExtensionsDifferInCaseAreTwoItemsFoundByTheFirst) {
    // The manager goes before the file manager it refers to, and both go before the folder is
    // replaced.
    manager.reset();
    files.reset();
    std::filesystem::remove_all(scriptsFolder());
    // z.lua and z.LUA are two separate script files that share the stem "z".
    writeScript("z.lua", recordingScript("lower"));
    writeScript("z.LUA", recordingScript("upper"));
    files = makeFiles();
    manager = std::make_unique<app::ScriptManager>(*files);

    const auto items = manager->items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].stem(), "z");
    EXPECT_EQ(items[1].stem(), "z");
    manager->setEnabled("z", true);
    // Which extension comes first depends on the listing order, so the expected name is taken from
    // items[0], the item that setEnabled("z") acts on.
    const std::string first = items[0].path.extension() == ".lua" ? "lower" : "upper";
    EXPECT_EQ(takeCalls(), first + " onLoad\n");
    EXPECT_TRUE(manager->items()[0].enabled);
    EXPECT_FALSE(manager->items()[1].enabled);
}

} // namespace
