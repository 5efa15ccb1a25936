// Save, Load and Export CSV through scripted file dialogs and questions.

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "app_core/application_context.h"
#include "fake_application_context.h"
#include "helper/folders.h"
#include "helper/text.h"
#include "log_capture.h"
#include "measure/workspace.h"
#include "plugin_fixture.h"

namespace plugin_test {
namespace {

// File dialogs that answer with a prepared choice, as the program's dialogs do: a name typed
// without an extension gets the filter's one, and the folder becomes the file's folder.
class ScriptedDialogs : public app_test::FakeApplicationContext {
public:
    // One record for each dialog shown, including the folder the dialog was opened in.
    struct Asked {
        std::wstring caption;
        std::wstring filterSet;
        application::FileFilters filters;
        std::wstring folder; // the folder the dialog opened in
    };

    bool loadFileDialog(const std::wstring& caption, const std::wstring& set,
                        application::FileFilters filters, std::wstring& path,
                        std::wstring& folder) override {
        return answer(caption, set, std::move(filters), path, folder);
    }
    bool saveFileDialog(const std::wstring& caption, const std::wstring& set,
                        application::FileFilters filters, std::wstring& path,
                        std::wstring& folder) override {
        return answer(caption, set, std::move(filters), path, folder);
    }

    std::filesystem::path choice; // empty: the user cancels
    std::vector<Asked> asked;

private:
    // Records the question before deciding, so cancelled dialogs are counted too. A name without
    // an extension gets the first filter's: "run1" with {.clqo} becomes "run1.clqo". The folder
    // out-parameter is set to the chosen file's parent.
    bool answer(const std::wstring& caption, const std::wstring& set,
                application::FileFilters filters, std::wstring& path, std::wstring& folder) {
        asked.push_back({caption, set, filters, folder});
        if (choice.empty()) {
            return false;
        }
        std::filesystem::path chosen = choice;
        if (!chosen.has_extension() && !filters.empty()) {
            chosen += helper::to_path(filters.front().second);
        }
        path = helper::to_wstring(chosen);
        folder = helper::to_wstring(chosen.parent_path());
        return true;
    }
};

class Files : public PluginTest {
protected:
    // The scripted dialogs become the application context, and lastDirectory starts at "/", so
    // each test begins with no folder chosen; HOME/runs is created for files.
    void SetUp() override {
        PluginTest::SetUp();
        application::set_context(dialogs);
        app::GlobalSettings::Instance().setStringValue(L"lastDirectory", L"/");
        folder = home.path() / "runs";
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        // The context is reset before the plug-in is torn down.
        application::set_context(nullptr);
        PluginTest::TearDown();
    }
    void save() { ribbonButton("test", L"Measure/Save").click(); }
    void load() { ribbonButton("test", L"Measure/Load").click(); }
    void exportCsv() { ribbonButton("test", L"Measure/ExportCSV").click(); }
    std::wstring lastDirectory() {
        return app::GlobalSettings::Instance().getStringValue(L"lastDirectory");
    }

    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::filesystem::path folder;
};

TEST_F(Files, SaveAddsTheExtensionAndRemembersTheFolder) {
    drawLine({100, 100}, {200, 100});
    // The choice stays in place for the load and export below. Load reads back run1.clqo and
    // export writes a new run1.csv, so no replace question is asked.
    dialogs->choice = folder / "run1";
    save();
    ASSERT_EQ(dialogs->asked.size(), 1u);
    EXPECT_EQ(dialogs->asked[0].caption, L"Save Objects...");
    EXPECT_EQ(dialogs->asked[0].filterSet, L"Measure/CaliqoObjectsFiles");
    EXPECT_EQ(dialogs->asked[0].filters,
              (application::FileFilters{{L"Caliqo Objects Files", L".clqo"}}));
    EXPECT_EQ(dialogs->asked[0].folder, helper::to_wstring(home.path())) << "none chosen yet";
    ASSERT_TRUE(std::filesystem::exists(folder / "run1.clqo"));
    EXPECT_EQ(helper::load_text_file(folder / "run1.clqo"), workspace()->serializeObjects());
    EXPECT_EQ(lastDirectory(), helper::to_wstring(folder));

    load();
    exportCsv();
    EXPECT_EQ(dialogs->asked[1].folder, helper::to_wstring(folder));
    EXPECT_EQ(dialogs->asked[2].folder, helper::to_wstring(folder));
    EXPECT_TRUE(context.window->questions.empty());
}

TEST_F(Files, TheDialogsOpenInTheHomeFolderUntilAFolderWasChosen) {
    drawLine({100, 100}, {200, 100});
    // Both "/" and "" open the dialogs in HOME, and a real folder opens there. Since no choice is
    // set, all three dialogs are cancelled.
    const struct {
        std::wstring remembered;
        std::wstring opened;
    } cases[] = {
        {L"/", helper::to_wstring(home.path())}, // the store's default
        {L"", helper::to_wstring(home.path())},
        {helper::to_wstring(folder), helper::to_wstring(folder)},
    };
    for (const auto& c : cases) {
        app::GlobalSettings::Instance().setStringValue(L"lastDirectory", c.remembered);
        dialogs->asked.clear();
        load();
        save();
        exportCsv();
        ASSERT_EQ(dialogs->asked.size(), 3u);
        for (const auto& asked : dialogs->asked) {
            EXPECT_EQ(asked.folder, c.opened) << asked.caption << " remembered " << c.remembered;
        }
        EXPECT_EQ(lastDirectory(), c.remembered) << "cancelled dialogs change nothing";
    }
}

TEST_F(Files, AnExistingFileIsReplacedOnlyAfterYes) {
    drawLine({100, 100}, {200, 100});
    const auto file = folder / "run1.clqo";
    helper::save_text_file(file, "kept");
    dialogs->choice = file;

    // Answering no keeps the old bytes, but lastDirectory has already moved to the chosen folder.
    context.window->answers = {false};
    save();
    ASSERT_EQ(context.window->questions.size(), 1u);
    EXPECT_EQ(context.window->questions[0].title, L"Warning");
    EXPECT_EQ(context.window->questions[0].text,
              L"'run1.clqo' already exists.Do you want to replace it?");
    EXPECT_EQ(helper::load_text_file(file), "kept");
    EXPECT_EQ(lastDirectory(), helper::to_wstring(folder)) << "the folder is remembered";

    context.window->answers = {true};
    save();
    EXPECT_EQ(helper::load_text_file(file), workspace()->serializeObjects());
}

TEST_F(Files, AFailedSaveKeepsTheFileAndTellsTheUser) {
    drawLine({100, 100}, {200, 100});
    // The parent folder does not exist and the save does not create it. The error is logged and
    // shown, and lastDirectory still becomes that missing folder.
    dialogs->choice = folder / "missing" / "run1.clqo";
    LogCapture log;
    save();
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    EXPECT_TRUE(log.contains("Failed to save measure objects. what(): Failed to open for write : "))
        << log.text();
    ASSERT_EQ(context.window->messages.size(), 1u);
    EXPECT_EQ(context.window->messages[0].title, L"Measure/FileError");
    EXPECT_EQ(context.window->messages[0].text, L"Measure/SaveObjectsFailed");
    EXPECT_EQ(lastDirectory(), helper::to_wstring(folder / "missing"));
}

// Objects whose file no load would read back are not saved: the user is told, and the file
// chosen stays as it was, to the byte, even after "replace" was answered.
TEST_F(Files, ASaveBeyondTheBoundKeepsTheFileAndTellsTheUser) {
    drawLine({100, 100}, {200, 100});
    drawLine({100, 200}, {200, 200});
    // The limit is one byte below the serialized size of the two lines, so this save exceeds it.
    workspace()->objectsFileSizeLimit = workspace()->serializeObjects().size() - 1;
    const auto file = folder / "run1.clqo";
    const std::string before = std::string("kept") + '\0' + "as it was\n";

    // Run once over an existing file and once with none; "replace" is answered yes each time. The
    // file must stay byte for byte as it was, or must not appear.
    for (const bool existed : {true, false}) {
        std::filesystem::remove(file);
        if (existed) {
            std::ofstream(file, std::ios::binary) << before;
        }
        context.window->messages.clear();
        context.window->answers = {true};
        dialogs->choice = file;
        save();
        if (existed) {
            EXPECT_EQ(helper::load_text_file(file), before);
        } else {
            EXPECT_FALSE(std::filesystem::exists(file));
        }
        ASSERT_EQ(context.window->messages.size(), 1u) << existed;
        EXPECT_EQ(context.window->messages[0].title, L"Measure/FileError");
        EXPECT_EQ(context.window->messages[0].text, L"Measure/ObjectsTooLargeToSave");
        EXPECT_EQ(lastDirectory(), helper::to_wstring(folder)) << "the folder is remembered";
    }

    // With the limit back at its maximum, the same save goes through with no message and writes
    // the objects.
    workspace()->objectsFileSizeLimit = Measure::Workspace::maxObjectsFileSize;
    context.window->messages.clear();
    save();
    EXPECT_TRUE(context.window->messages.empty());
    EXPECT_EQ(helper::load_text_file(file), workspace()->serializeObjects());
}

TEST_F(Files, ACancelledDialogChangesNothing) {
    drawLine({100, 100}, {200, 100});
    // No choice is set, so all three dialogs are cancelled and nothing changes.
    save();
    load();
    exportCsv();
    EXPECT_EQ(dialogs->asked.size(), 3u);
    EXPECT_EQ(lastDirectory(), L"/");
    EXPECT_EQ(workspace()->objects.size(), 1u);
    // With no application context, save shows no dialog at all.
    application::set_context(nullptr);
    save(); // no context: nothing at all
    EXPECT_EQ(dialogs->asked.size(), 3u);
}

TEST_F(Files, LoadReplacesTheObjectsAndUndoBringsThemBack) {
    drawLine({10, 10}, {60, 10});
    dialogs->choice = folder / "two";
    save();
    // The objects are cleared directly, then a second line is drawn, so only the (300,300) line is
    // there before the load.
    workspace()->objects.clear();
    drawLine({300, 300}, {400, 400});
    const std::wstring remembered = lastDirectory();

    // The file is copied to another folder and loaded from there, to show that a load leaves
    // lastDirectory where the save put it.
    auto other = home.path() / "elsewhere";
    std::filesystem::create_directories(other);
    std::filesystem::copy_file(folder / "two.clqo", other / "two.clqo");
    dialogs->choice = other / "two.clqo";
    load();
    ASSERT_EQ(workspace()->objects.size(), 1u);
    EXPECT_EQ(lastObject()->points()[0], (Point{10, 10}));
    EXPECT_EQ(lastDirectory(), remembered) << "a load does not move the folder";
    EXPECT_EQ(dialogs->asked.back().caption, L"Measure/LoadObjects");

    ribbonButton("test", L"Measure/Load");     // still there
    context.window->quick_buttons[1]->click(); // Undo
    ASSERT_EQ(workspace()->objects.size(), 1u);
    EXPECT_EQ(lastObject()->points()[0], (Point{300, 300}));
}

// Damaged JSON leaves the very same line object in place and shows LoadObjectsFailed.
TEST_F(Files, ADamagedFileLeavesTheObjectsAndTellsTheUser) {
    const auto line = drawLine({10, 10}, {60, 10});
    helper::save_text_file(folder / "bad.clqo", "{\"objects\": [ {\"type\": 1 ");
    dialogs->choice = folder / "bad.clqo";
    load();
    ASSERT_EQ(workspace()->objects.size(), 1u);
    EXPECT_EQ(workspace()->objects[0], line);
    ASSERT_EQ(context.window->messages.size(), 1u);
    EXPECT_EQ(context.window->messages[0].text, L"Measure/LoadObjectsFailed");
}

// Each way a chosen file can fail to load tells the user why, and leaves the objects shown.
TEST_F(Files, AFileThatCannotBeLoadedTellsTheUserWhy) {
    const auto line = drawLine({10, 10}, {60, 10});
    const auto fifo = folder / "pipe.clqo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto large = folder / "large.clqo";
    std::ofstream(large).close();
    // Sparse: refused by its size, never read.
    std::filesystem::resize_file(large, Measure::Workspace::maxObjectsFileSize + 1);
    std::filesystem::create_directories(folder / "folder.clqo");
    helper::save_text_file(folder / "damaged.clqo", "{\"objects\": [ {\"type\": 1 ");

    // A fifo and a folder both count as not a file, the oversized file as too large, and damaged
    // or missing files as failed loads. In each case the line stays.
    const std::pair<std::filesystem::path, const wchar_t*> cases[] = {
        {fifo, L"Measure/ObjectsFileNotAFile"},
        {folder / "folder.clqo", L"Measure/ObjectsFileNotAFile"},
        {large, L"Measure/ObjectsFileTooLarge"},
        {folder / "damaged.clqo", L"Measure/LoadObjectsFailed"},
        {folder / "gone.clqo", L"Measure/LoadObjectsFailed"},
    };
    for (const auto& [file, text] : cases) {
        context.window->messages.clear();
        dialogs->choice = file;
        load();
        ASSERT_EQ(context.window->messages.size(), 1u) << file;
        EXPECT_EQ(context.window->messages[0].text, text) << file;
        ASSERT_EQ(workspace()->objects.size(), 1u) << file;
        EXPECT_EQ(workspace()->objects[0], line) << file;
    }
    // After all the loads, the fifo is still a fifo.
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
}

TEST_F(Files, ExportCsvWritesTheValuesAndAsksBeforeReplacing) {
    drawLine({10, 10}, {60, 10});
    // The 50-pixel line is exported as "values" and gets the .csv extension.
    dialogs->choice = folder / "values";
    exportCsv();
    EXPECT_EQ(dialogs->asked[0].caption, L"Measure/ExportCSV...");
    EXPECT_EQ(dialogs->asked[0].filterSet, L"CSV Files");
    EXPECT_EQ(dialogs->asked[0].filters, (application::FileFilters{{L"Text CSV", L".csv"}}));
    const auto file = folder / "values.csv";
    ASSERT_TRUE(std::filesystem::exists(file));
    const std::string csv = helper::load_text_file(file);
    EXPECT_NE(csv.find("\"Length\""), std::string::npos) << csv;
    EXPECT_NE(csv.find("\"0.500000\""), std::string::npos) << "50 pixels at 100 per cm\n" << csv;

    // With the answer no, the existing CSV is asked about and keeps its old content.
    context.window->answers = {false};
    helper::save_text_file(file, "old");
    exportCsv();
    ASSERT_EQ(context.window->questions.size(), 1u);
    EXPECT_EQ(context.window->questions[0].text,
              L"'values.csv' already exists.Do you want to replace it?");
    EXPECT_EQ(helper::load_text_file(file), "old");
}

} // namespace
} // namespace plugin_test
