// The scripts folder: which files are scripts, seeding the folder once from the examples, and
// the watcher that has the managers rebuild changed scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "helper/folders.h"
#include "script_files_fixture.h"
#include "scripting/lua_script.h"

namespace {

using scripting_test::ReloadWatch;
using scripting_test::ScriptFilesTest;

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> scriptNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : app::directory_script_files(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

using ScriptFileManagerTest = ScriptFilesTest;

TEST_F(ScriptFileManagerTest, ScriptFilesAreTheLuaFilesInAnyLetterCase) {
    const auto folder = home.path() / "listing";
    for (const char* name :
         {"a.lua", "b.LUA", "c.Lua", "x.lua.txt", ".lua", "lua", "d.luac", "e.lua~", "f.txt"}) {
        writeFile(folder / name, "");
    }
    std::filesystem::create_directories(folder / "sub");
    writeFile(folder / "sub" / "deep.lua", "");
    EXPECT_EQ(scriptNames(folder), (std::vector<std::string>{"a.lua", "b.LUA", "c.Lua"}));
    EXPECT_THROW(app::directory_script_files(home.path() / "missing"),
                 std::filesystem::filesystem_error);
}

TEST_F(ScriptFileManagerTest, AMissingFolderIsCreatedAndSeededOnceWithTheExamples) {
    for (const char* name : {"crosshair.lua", "grid.LUA", "readme.txt", "x.lua.txt"}) {
        writeFile(examples.path() / name, std::string("-- ") + name);
    }
    ASSERT_FALSE(std::filesystem::exists(scriptsFolder()));

    auto files = makeFiles();
    EXPECT_EQ(namesIn(scriptsFolder()), (std::vector<std::string>{"crosshair.lua", "grid.LUA"}));
    EXPECT_EQ(helper::load_text_file(scriptsFolder() / "crosshair.lua"), "-- crosshair.lua");
    EXPECT_EQ(files->items().size(), 2u);
    files.reset();

    // The user changed one example and deleted the other: neither comes back.
    writeScript("crosshair.lua", "-- mine");
    std::filesystem::remove(scriptsFolder() / "grid.LUA");
    files = makeFiles();
    EXPECT_EQ(namesIn(scriptsFolder()), (std::vector<std::string>{"crosshair.lua"}));
    EXPECT_EQ(helper::load_text_file(scriptsFolder() / "crosshair.lua"), "-- mine");
    files.reset();

    // An existing empty folder stays empty.
    std::filesystem::remove(scriptsFolder() / "crosshair.lua");
    files = makeFiles();
    EXPECT_TRUE(namesIn(scriptsFolder()).empty());
    EXPECT_TRUE(files->items().empty());
}

TEST_F(ScriptFileManagerTest, AFolderThatCannotBeMadeThrowsMissingExamplesAreLogged) {
    writeFile(examples.path() / "a.lua", "");
    // A file where the folder should be.
    writeFile(scriptsFolder(), "not a folder");
    EXPECT_THROW(makeFiles(), std::filesystem::filesystem_error);
    std::filesystem::remove(scriptsFolder());

    // Missing examples: the folder is made and the failure logged; the scripts work.
    {
        app::ScriptFileManager files(scriptsFolder(), home.path() / "no-examples");
        EXPECT_TRUE(files.items().empty());
    }
    EXPECT_TRUE(log.contains("error|Failed to copy the example scripts into "));
    EXPECT_TRUE(std::filesystem::is_directory(scriptsFolder()));
    auto files = makeFiles(); // the folder exists now: no seeding
    EXPECT_TRUE(files->items().empty());
}

// A data folder that takes no files (read-only) cannot get its scripts folder: the program runs
// on without scripts, and the failure is logged.
TEST_F(ScriptFileManagerTest, AFolderThatCannotBeCreatedLeavesNoScripts) {
    writeFile(examples.path() / "a.lua", "");
    const auto folder = home.path() / "gone" / "scripts"; // its parent is not there either
    std::unique_ptr<app::ScriptFileManager> files;
    ASSERT_NO_THROW(files = std::make_unique<app::ScriptFileManager>(folder, examples.path()));
    EXPECT_TRUE(files->items().empty());
    EXPECT_TRUE(log.contains("error|The scripts folder " + folder.string() + " cannot be made"));
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(ScriptFileManagerTest, TheWatcherRebuildsAChangedEnabledScriptInEveryManagerKeepingValues) {
    writeScript("a.lua", recordingScript("a", "addIntParameter('Size', 0, 100, 5)"));
    writeScript("b.lua", recordingScript("b"));
    auto files = makeFiles();
    app::ScriptManager first(*files);
    app::ScriptManager second(*files);
    app::ScriptManager disabled(*files);
    ReloadWatch firstWatch, secondWatch, disabledWatch;
    first.setReloadCallback(firstWatch.callback());
    second.setReloadCallback(secondWatch.callback());
    disabled.setReloadCallback(disabledWatch.callback());
    first.setEnabled("a", true);
    second.setEnabled("a", true);
    first.getScript("a")->parameters.setValue(L"Size", 77);
    takeCalls();

    replaceScript("a.lua", recordingScript("a-new", "addIntParameter('Size', 0, 100, 5)"), 10);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(firstWatch.waitFor(1));
    ASSERT_TRUE(secondWatch.waitFor(1));
    const auto waited = std::chrono::steady_clock::now() - started;
    // The pass that rebuilt has ended once the file manager's list can be read.
    const auto items = files->items();

    EXPECT_EQ(firstWatch.names, std::vector<std::wstring>{L"a"});
    EXPECT_EQ(first.getScript("a")->parameters.getIntValue(L"Size"), 77);
    EXPECT_EQ(second.getScript("a")->parameters.getIntValue(L"Size"), 5);
    EXPECT_EQ(disabledWatch.count(), 0u);
    EXPECT_EQ(disabled.getScript("a"), nullptr);
    EXPECT_EQ(takeCalls(), "a-new onLoad\na-new onInitialize\na-new onLoad\na-new onInitialize\n");
    const auto written = std::filesystem::last_write_time(scriptsFolder() / "a.lua");
    for (const auto& list : {items, first.items(), second.items()}) {
        for (const auto& item : list) {
            if (item.stem() == "a") {
                EXPECT_EQ(item.lastWriteTime, written);
            }
        }
    }
    // Reported for review only: the poll is once a second.
    std::printf("rebuilt after %lld ms\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()));
}

TEST_F(ScriptFileManagerTest, AnOlderWriteTimeCountsAsAChange) {
    writeScript("a.lua", recordingScript("a"));
    auto files = makeFiles();
    app::ScriptManager manager(*files);
    ReloadWatch watch;
    manager.setReloadCallback(watch.callback());
    manager.setEnabled("a", true);
    shiftWriteTime("a.lua", -3600);
    ASSERT_TRUE(watch.waitFor(1));
}

TEST_F(ScriptFileManagerTest, AChangedDisabledScriptOnlyUpdatesTheStoredWriteTime) {
    writeScript("a.lua", recordingScript("a"));
    writeScript("b.lua", recordingScript("b"));
    auto files = makeFiles();
    app::ScriptManager manager(*files);
    ReloadWatch watch;
    manager.setReloadCallback(watch.callback());
    manager.setEnabled("b", true); // the witness: its change ends the wait
    takeCalls();

    shiftWriteTime("a.lua", 10);
    shiftWriteTime("b.lua", 10);
    ASSERT_TRUE(watch.waitFor(1));
    // The pass that saw b may have looked at a just before a changed. b's second change is seen
    // by a later pass, which began after a changed; items() waits until that pass has ended.
    shiftWriteTime("b.lua", 10);
    ASSERT_TRUE(watch.waitFor(2));
    const auto items = files->items();
    EXPECT_EQ(watch.names, (std::vector<std::wstring>{L"b", L"b"}));
    for (const auto& item : items) {
        EXPECT_EQ(item.lastWriteTime, std::filesystem::last_write_time(item.path));
    }
    EXPECT_EQ(takeCalls(), "b onLoad\nb onInitialize\nb onLoad\nb onInitialize\n");
    EXPECT_EQ(manager.getScript("a"), nullptr);
}

TEST_F(ScriptFileManagerTest, DeletedFilesAndAFolderThatWentAwayDoNotStopTheWatcher) {
    writeScript("a.lua", recordingScript("a"));
    writeScript("b.lua", recordingScript("b"));
    auto files = makeFiles();
    app::ScriptManager manager(*files);
    ReloadWatch watch;
    manager.setReloadCallback(watch.callback());
    manager.setEnabled("a", true);
    manager.setEnabled("b", true);

    std::filesystem::remove(scriptsFolder() / "a.lua");
    writeScript("new.lua", recordingScript("new")); // added while running: never listed
    shiftWriteTime("b.lua", 10);
    ASSERT_TRUE(watch.waitFor(1));
    EXPECT_EQ(watch.names, std::vector<std::wstring>{L"b"});
    EXPECT_EQ(manager.items().size(), 2u);

    // The whole folder goes and comes back: passes go on.
    const auto moved = home.path() / "moved";
    std::filesystem::rename(scriptsFolder(), moved);
    files->items(); // at least one pass boundary
    std::filesystem::rename(moved, scriptsFolder());
    shiftWriteTime("b.lua", 10);
    ASSERT_TRUE(watch.waitFor(2));
    EXPECT_TRUE(manager.getEnabled("a"));
}

TEST_F(ScriptFileManagerTest, AManagerThatIsGoneIsNoLongerReached) {
    writeScript("a.lua", recordingScript("a"));
    auto files = makeFiles();
    app::ScriptManager witness(*files);
    ReloadWatch watch;
    witness.setReloadCallback(watch.callback());
    witness.setEnabled("a", true);
    {
        app::ScriptManager gone(*files);
        gone.setEnabled("a", true);
    }
    takeCalls();
    shiftWriteTime("a.lua", 10);
    ASSERT_TRUE(watch.waitFor(1));
    files->items();
    EXPECT_EQ(takeCalls(), "a onLoad\na onInitialize\n");
}

TEST_F(ScriptFileManagerTest, TheProcessWideManagerSeedsFromTheResourceFolder) {
    // The only test that makes the process-wide instance; it lives until the process ends.
    writeFile(examples.path() / "example.lua", "");
    helper::setup_directory_paths(examples.path(), home.path() / "no-propstore");
    app::ScriptFileManager& files = app::getScriptFileManager();
    EXPECT_EQ(&files, &app::getScriptFileManager());
    EXPECT_EQ(files.scriptsFolder(), scriptsFolder());
    EXPECT_EQ(namesIn(scriptsFolder()), std::vector<std::string>{"example.lua"});
    app::ScriptManager manager;
    EXPECT_EQ(manager.items().size(), 1u);
}

} // namespace
