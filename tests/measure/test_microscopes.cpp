// The microscopes file of a device: the default microscope, saving and reading names, selections,
// units and places, and unusable files kept aside instead of overwritten.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "app_core/application_paths.h"
#include "log_capture.h"
#include "workspace_fixture.h"

namespace {

using namespace Measure;
using measure_test::WorkspaceTest;

using measure_test::read;
using measure_test::write;

// Exact text expected on disk after a workspace for a device with no file is destroyed, and after
// an unusable file is replaced; the comparisons are byte for byte, so the alphabetical key order,
// the four-space indentation and the "100.0" spelling all have to match.
const char* const defaultFile = R"({
    "microscopes": [
        {
            "magnifications": [
                {
                    "decimal-planes": 2,
                    "dots-per-unit": 100.0,
                    "name": "1x",
                    "unit": "cm"
                }
            ],
            "name": "Microscope 1",
            "selected-magnification": "1x"
        }
    ],
    "selected-microscope": "Microscope 1"
})";

// A file of two microscopes: "A" with "1x" (cm) and "10x" (Millimeter, 50 per mm, 3 places,
// selected), and "B" with "2x", selected.
nlohmann::json twoMicroscopes() {
    // Returned as parsed JSON so that each test can change or erase one field and dump the result;
    // B's 0.1 dots per unit has no exact float value, which the save test below accounts for.
    return nlohmann::json::parse(R"({
        "microscopes": [
            {"name": "A", "selected-magnification": "10x", "magnifications": [
                {"name": "1x", "unit": "cm", "dots-per-unit": 100.0, "decimal-planes": 2},
                {"name": "10x", "unit": "Millimeter", "dots-per-unit": 50.0, "decimal-planes": 3}
            ]},
            {"name": "B", "selected-magnification": "2x", "magnifications": [
                {"name": "2x", "unit": "Micrometer", "dots-per-unit": 0.1, "decimal-planes": 1}
            ]}
        ],
        "selected-microscope": "A"
    })");
}

// file() is the path the tests expect the fixture's default device to read and write, inside the
// data folder that WorkspaceTest prepares.
class MicroscopeFileTest : public WorkspaceTest {
protected:
    std::filesystem::path file() const {
        return application::data_path() / "measure-config-Cam (1).json";
    }
};

TEST_F(MicroscopeFileTest, AFirstSeenDeviceGetsTheDefaultMicroscopeAndSavesItOnlyLater) {
    // A workspace made with no file on disk reports the path at once but writes nothing until it
    // is destroyed.
    auto workspace = make();
    EXPECT_EQ(workspace->microscopeFilePath(), file());
    EXPECT_FALSE(std::filesystem::exists(file()));
    // With nothing read, the selected configuration is the single "1x" magnification of the
    // default microscope, whose "cm" text maps to Units::Centimeter.
    const auto configuration = workspace->selectedConfiguration();
    EXPECT_EQ(configuration->name->value, L"1x");
    EXPECT_EQ(configuration->dotsPerUnit->value, 100.0f);
    EXPECT_EQ(configuration->unitText->value, L"cm");
    EXPECT_EQ(configuration->unit, Units::Centimeter);
    EXPECT_EQ(configuration->decimalPlanes->value, 2);
    workspace.reset(); // saved when the workspace goes
    EXPECT_EQ(read(file()), defaultFile);
}

TEST_F(MicroscopeFileTest, TheFileNameReplacesCharactersThatCannotBeInAName) {
    // Colon, slash and asterisk each become an underscore and the space is kept; the second part
    // of the identity goes in parentheses after the first.
    const zor_imagesource::DeviceID odd{L"Cam:Model/2", L"A*B 7"};
    const auto workspace = make(odd);
    EXPECT_EQ(workspace->microscopeFilePath().filename(),
              "measure-config-Cam_Model_2 (A_B 7).json");
}

TEST_F(MicroscopeFileTest, SavingAndReadingKeepNamesOrderSelectionsUnitsAndPlaces) {
    // The file has to exist before make(), because the workspace reads it when it is made.
    write(file(), twoMicroscopes().dump());
    auto workspace = make();
    EXPECT_EQ(workspace->microscopeNames(), (std::vector<std::wstring>{L"A", L"B"}));
    EXPECT_EQ(workspace->selectedMicroscope->name, L"A");
    EXPECT_EQ(workspace->selectedMicroscope->configNames(),
              (std::vector<std::wstring>{L"1x", L"10x"}));
    // DPI and unit come from A's selected magnification "10x": 50 per unit and "Millimeter", shown
    // as "mm".
    EXPECT_EQ(workspace->DPI(), 50.0f);
    EXPECT_EQ(workspace->unit(), L"mm");
    // Three decimal places: 1.23456 rounds to "1.235".
    EXPECT_EQ(workspace->valueToString(1.23456f), "1.235");

    ASSERT_TRUE(workspace->saveMicroscopes());
    auto expected = twoMicroscopes();
    // Dots per unit are held as float, so B's 0.1 is written back as the double value of 0.1f; the
    // expected document is changed to match before the parsed comparison.
    expected["microscopes"][1]["magnifications"][0]["dots-per-unit"] = static_cast<double>(0.1f);
    EXPECT_EQ(nlohmann::json::parse(read(file())), expected);
    // The raw text is checked as well, to show the exact digits that the float-to-double widening
    // produces in the file.
    EXPECT_NE(read(file()).find("\"dots-per-unit\": 0.10000000149011612"), std::string::npos);

    // Selecting by pointer from the list and then destroying the workspace saves the new
    // selection; the second workspace reads B and shows "Micrometer" as "micro m".
    workspace->selectedMicroscope = workspace->microscopes[1];
    workspace.reset();
    const auto again = make();
    EXPECT_EQ(again->selectedMicroscope->name, L"B");
    EXPECT_EQ(again->unit(), L"micro m");
    EXPECT_EQ(again->DPI(), 0.1f);
}

TEST_F(MicroscopeFileTest, SelectionsThatNameNothingSelectTheFirst) {
    // Selection names that match no entry fall back to the first microscope and to its first
    // magnification, instead of rejecting the file.
    auto document = twoMicroscopes();
    document["selected-microscope"] = "nobody";
    document["microscopes"][0]["selected-magnification"] = "none";
    write(file(), document.dump());
    const auto workspace = make();
    EXPECT_EQ(workspace->selectedMicroscope->name, L"A");
    EXPECT_EQ(workspace->selectedConfiguration()->name->value, L"1x");
}

TEST_F(MicroscopeFileTest, DecimalPlacesAreBroughtIntoTheirRange) {
    // Out-of-range decimal places are clamped into 0..6: 9 becomes 6 and -3 becomes 0, with no
    // rejection of the file.
    auto document = twoMicroscopes();
    document["microscopes"][0]["magnifications"][1]["decimal-planes"] = 9;
    document["microscopes"][1]["magnifications"][0]["decimal-planes"] = -3;
    write(file(), document.dump());
    const auto workspace = make();
    EXPECT_EQ(workspace->selectedConfiguration()->decimalPlanes->value, 6);
    EXPECT_EQ(workspace->microscopes[1]->selectedMagnification->decimalPlanes->value, 0);
}

TEST_F(MicroscopeFileTest, AnUnusableFileIsKeptAsideAndTheDefaultIsUsed) {
    // Changes one field of A's "10x" magnification, which is the selected one, leaving the rest of
    // the document valid.
    const auto withMagnification = [](const char* key, nlohmann::json value) {
        auto d = twoMicroscopes();
        d["microscopes"][0]["magnifications"][1][key] = value;
        return d.dump();
    };
    auto noSelection = twoMicroscopes();
    noSelection.erase("selected-microscope");
    auto noDots = twoMicroscopes();
    noDots["microscopes"][0]["magnifications"][1].erase("dots-per-unit");
    // The JSON library writes only UTF-8: put the bad byte into the text by hand.
    std::string badName = twoMicroscopes().dump();
    // Swaps the five characters "10x" with its quotes for a quoted single 0xFF byte, which is not
    // valid UTF-8.
    badName.replace(badName.find("\"10x\""), 5, "\"\xFF\"");
    auto noMagnifications = twoMicroscopes();
    // Only B loses its magnifications while A stays complete, yet the whole file is still
    // rejected.
    noMagnifications["microscopes"][1]["magnifications"] = nlohmann::json::array();
    const std::pair<const char*, std::string> cases[] = {
        {"not JSON", "{\"microscopes\": ["},
        {"empty", ""},
        // Deep enough to exhaust the stack wherever the tree is copied or walked recursively.
        {"microscopes nested 500000 levels",
         "{\"microscopes\": " + std::string(500000, '[') + std::string(500000, ']') + "}"},
        {"no microscopes", R"({"microscopes": [], "selected-microscope": "A"})"},
        {"microscopes as a number", R"({"microscopes": 3, "selected-microscope": "A"})"},
        {"no selected microscope", noSelection.dump()},
        {"no dots per unit", noDots.dump()},
        {"no magnifications", noMagnifications.dump()},
        {"zero dots per unit", withMagnification("dots-per-unit", 0)},
        {"negative dots per unit", withMagnification("dots-per-unit", -5)},
        {"dots per unit beyond float", withMagnification("dots-per-unit", 1e39)},
        {"dots per unit as text", withMagnification("dots-per-unit", "50")},
        {"decimal places as a fraction", withMagnification("decimal-planes", 2.5)},
        {"a name that is not UTF-8", badName},
    };
    for (const auto& [name, text] : cases) {
        // A fresh folder for each case keeps an earlier case's ".unreadable" copy from pushing
        // this case's copy to a numbered name.
        std::filesystem::remove_all(application::data_path());
        std::filesystem::create_directories(application::data_path());
        write(file(), text);
        // The capture has to exist before make(), because the rejection is logged while the file
        // is read.
        LogCapture log;
        auto workspace = make();
        EXPECT_EQ(workspace->microscopeNames(), std::vector<std::wstring>{L"Microscope 1"}) << name;
        EXPECT_EQ(workspace->DPI(), 100.0f) << name;
        EXPECT_TRUE(log.contains("cannot be read")) << name;
        auto aside = file();
        // The rejected text is moved beside the file under the same name plus ".unreadable", byte
        // for byte unchanged.
        aside += ".unreadable";
        EXPECT_EQ(read(aside), text) << name;
        // Destroying the workspace writes the default to the original path, and the kept copy must
        // survive that save.
        workspace.reset();
        EXPECT_EQ(read(aside), text) << name << ": the kept copy is never overwritten";
        EXPECT_EQ(read(file()), defaultFile) << name;
    }
}

TEST_F(MicroscopeFileTest, ASecondUnusableFileIsKeptBesideTheFirst) {
    std::filesystem::create_directories(application::data_path());
    // Each make().reset() moves the rejected file aside and then saves the default, which the next
    // write overwrites with new bad text.
    write(file(), "first");
    make().reset();
    write(file(), "second");
    make().reset();
    auto first = file();
    first += ".unreadable";
    auto second = file();
    // The first name is taken, so the second rejected file gets the suffix "-2".
    second += ".unreadable-2";
    EXPECT_EQ(read(first), "first");
    EXPECT_EQ(read(second), "second");
}

TEST_F(MicroscopeFileTest, AnUnusableFileThatCannotBeMovedIsNotOverwritten) {
    // Root ignores directory permissions, so the read-only folder below could not block the move.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not stop root";
    }
    const auto folder = application::data_path();
    write(file(), "broken");
    // Read and execute only: the file can be read but cannot be renamed or replaced inside the
    // folder.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
    auto workspace = make();
    EXPECT_EQ(workspace->DPI(), 100.0f);
    // Saving fails while the unusable file is still in place and could not be moved aside.
    EXPECT_FALSE(workspace->saveMicroscopes());
    // Permissions are restored before the workspace is destroyed, so the file stays "broken"
    // because of the workspace, not because the folder still blocks writing.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    workspace.reset();
    EXPECT_EQ(read(file()), "broken");
}

// Every name beside the file is taken: it stays where it is and is never overwritten (also for
// root, whom permissions do not stop).
TEST_F(MicroscopeFileTest, AnUnusableFileWithNoFreeNameBesideItIsNotOverwritten) {
    write(file(), "broken");
    // Fills ".unreadable" and ".unreadable-2" through "-100", the names the test expects the
    // workspace to try.
    for (int copy = 1; copy <= 100; ++copy) {
        auto aside = file();
        aside += ".unreadable";
        if (copy > 1) {
            aside += "-" + std::to_string(copy);
        }
        write(aside, "kept");
    }
    auto workspace = make();
    EXPECT_EQ(workspace->DPI(), 100.0f);
    EXPECT_FALSE(workspace->saveMicroscopes());
    workspace.reset();
    EXPECT_EQ(read(file()), "broken");
}

TEST_F(MicroscopeFileTest, ANewIdentitySavesTheOldFileAndReadsItsOwn) {
    const auto workspace = make();
    // The change to 42 lives only in memory until the identity changes.
    workspace->selectedConfiguration()->dotsPerUnit->setValue(42.0f);
    // Switching saves the current list to the old device's file; "Second" has no file, so the same
    // list is kept, and an empty second part gives a name without parentheses.
    workspace->setID({L"Second", L""});
    EXPECT_EQ(workspace->DPI(), 42.0f) << "a device without a file keeps the list it has";
    EXPECT_TRUE(std::filesystem::exists(file()));
    // Switching back saves the list to Second's file and reads the camera's file, which now holds
    // the 42 saved at the first switch.
    workspace->setID(camera);
    EXPECT_EQ(workspace->DPI(), 42.0f);
    EXPECT_TRUE(std::filesystem::exists(application::data_path() / "measure-config-Second.json"));
}

TEST(Magnification, ChangingTheUnitConvertsTheDotsPerUnit) {
    Configuration configuration(L"5x");
    // 10 per mm equals 100 per cm, so the new configuration starts at 100 per cm; setting the same
    // unit again leaves the value alone, with no second conversion.
    configuration.setUnit(Units::Millimeter);
    EXPECT_EQ(configuration.unit, Units::Millimeter);
    EXPECT_EQ(configuration.unitText->value, L"Millimeter");
    EXPECT_FLOAT_EQ(configuration.dotsPerUnit->value, 10.0f);
    configuration.setUnit(Units::Millimeter);
    EXPECT_FLOAT_EQ(configuration.dotsPerUnit->value, 10.0f);
}

TEST(Magnification, MicroscopesAddedByNameHaveOneSelectedMagnification) {
    // Made by name only, a microscope gets one "1x" magnification, and the selection is that same
    // object, not a copy.
    Microscope microscope(L"Stereo");
    EXPECT_EQ(microscope.configNames(), std::vector<std::wstring>{L"1x"});
    EXPECT_EQ(microscope.selectedMagnification, microscope.magnifications.front());
}

} // namespace
