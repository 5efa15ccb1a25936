// The measurement settings files: defaults of every appearance setting, loading with clamping,
// saving, damaged files and failed writes, and where the files live.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app_core/application_paths.h"
#include "helper/text.h"
#include "log_capture.h"
#include "measure/global_settings.h"
#include "measure/measure_appearance.h"
#include "measure/settings_files.h"
#include "temp_folder.h"

namespace {

using Measure::MeasureAppearance;
using Measure::SettingsFiles;

// Tests SettingsFiles, which loads and saves two process-wide parameter stores, the measurement
// appearance and the global settings, each in its own JSON file. The files sit in a given folder
// or, by default, in the application's data folder. Loading clamps integers into each parameter's
// min and max, ignores unknown names and keeps defaults for missing ones. A file that cannot be
// read is logged and left on disk until a setting changes. Saving writes the two files separately,
// so one failed write does not stop the other. readFile and writeFile move raw bytes in binary
// mode, so tests compare exact contents.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// before the next line reads it.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The stores are process-wide: every test starts and ends with their defaults.
class SettingsFilesTest : public testing::Test {
protected:
    // Deserializing a freshly constructed store's own text puts the defaults back into each
    // singleton.
    static void resetStores() {
        MeasureAppearance::Instance().deserialize(MeasureAppearance().serialize());
        app::GlobalSettings::Instance().deserialize(app::GlobalSettings().serialize());
    }
    void SetUp() override { resetStores(); }
    void TearDown() override { resetStores(); }

    MeasureAppearance& appearance = MeasureAppearance::Instance();
    app::GlobalSettings& settings = app::GlobalSettings::Instance();
    TempFolder folder;
    // Bound to the temporary folder, so only the default-path test touches
    // application::data_path().
    SettingsFiles files{folder.path()};
};

// Checks bounds and default of each integer setting, then the declared order of all 21 parameters,
// with every boolean among them defaulting to true.
TEST_F(SettingsFilesTest, DefaultsOfEveryAppearanceSetting) {
    struct Row {
        const wchar_t* name;
        int min;
        int max;
        int value;
    };
    // Colour settings span the whole int range, so clamping only ever meets them at the extremes.
    // Colours spelt as unsigned hex are cast to their signed int values.
    const int lo = std::numeric_limits<int>::min();
    const int hi = std::numeric_limits<int>::max();
    const Row ints[] = {
        {L"LineWidth", 1, 10, 1},
        {L"EdgeSize", 5, 10, 5},
        {L"LineColor", lo, hi, -1},
        {L"EdgeColor", lo, hi, -16745780},
        {L"EdgeOverColor", lo, hi, static_cast<int>(0xFFFF0000)},
        {L"AnnotationTextColor", lo, hi, -1},
        {L"AnnotationBackColor", lo, hi, static_cast<int>(0xFF2D2D30)},
        {L"AnnotationBorderColor", lo, hi, static_cast<int>(0xFF007ACC)},
        {L"Max-Scaling-Width", 200, 600, 400},
        {L"FontSize", 12, 30, 13},
    };
    for (const Row& row : ints) {
        auto* p = dynamic_cast<helper::IntParameter*>(appearance.parameterMap.at(row.name).get());
        ASSERT_NE(p, nullptr) << row.name;
        EXPECT_EQ(p->min, row.min);
        EXPECT_EQ(p->max, row.max);
        EXPECT_EQ(p->value, row.value);
    }
    const wchar_t* order[] = {L"LineWidth",
                              L"EdgeSize",
                              L"LineColor",
                              L"EdgeColor",
                              L"EdgeOverColor",
                              L"AnnotationTextColor",
                              L"AnnotationBackColor",
                              L"AnnotationBorderColor",
                              L"AnnotationBorderEnabled",
                              L"ShowOverlay",
                              L"ShowScaleBar",
                              L"Max-Scaling-Width",
                              L"FontSize",
                              L"ShowAreaMeasurand",
                              L"ShowArcLength",
                              L"ShowArcAngle",
                              L"ShowRectMeasurand",
                              L"ShowPerimeterMeasurand",
                              L"ShowDiameterMeasurand",
                              L"ShowRadiusMeasurand",
                              L"ShowLengthMeasurand"};
    ASSERT_EQ(appearance.parameterList.size(), std::size(order));
    for (std::size_t i = 0; i < std::size(order); ++i) {
        EXPECT_EQ(appearance.parameterList[i]->name, order[i]);
        if (appearance.parameterList[i]->type == helper::Parametertype::Bool) {
            EXPECT_TRUE(appearance.getBoolValue(order[i])) << i;
        }
    }
    EXPECT_EQ(&MeasureAppearance::Instance(), &appearance);
    EXPECT_EQ(settings.getStringValue(L"lastDirectory"), L"/");
}

// With neither file present, load keeps every default and writes nothing to the log.
TEST_F(SettingsFilesTest, WithoutFilesTheDefaultsStayAndNothingIsLogged) {
    LogCapture log;
    files.load();
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(appearance.serialize(), MeasureAppearance().serialize());
    EXPECT_EQ(settings.getStringValue(L"lastDirectory"), L"/");
}

// FontSize 40 clamps down to 30 and Max-Scaling-Width 100 clamps up to 200. EdgeSize, absent from
// the file, keeps 5, and NotASetting adds no parameter, so the count stays 21.
TEST_F(SettingsFilesTest, LoadClampsIgnoresUnknownNamesAndKeepsMissingDefaults) {
    writeFile(files.appearancePath(), R"({"paramaters": {
        "FontSize": {"type": "INT", "min": 12, "max": 30, "value": 40},
        "Max-Scaling-Width": {"type": "INT", "min": 200, "max": 600, "value": 100},
        "LineColor": {"type": "INT", "value": 4278190335},
        "ShowLengthMeasurand": {"type": "BOOL", "value": false},
        "NotASetting": {"type": "INT", "value": 3}}})");
    writeFile(files.settingsPath(),
              R"({"paramaters": {"lastDirectory": {"type": "STRING", "value": "/srv/images"}}})");
    files.load();
    EXPECT_EQ(appearance.getIntValue(L"FontSize"), 30);
    EXPECT_EQ(appearance.getIntValue(L"Max-Scaling-Width"), 200);
    // A colour written as unsigned is beyond the int range and clamped like any INT value.
    EXPECT_EQ(appearance.getIntValue(L"LineColor"), std::numeric_limits<int>::max());
    EXPECT_FALSE(appearance.getBoolValue(L"ShowLengthMeasurand"));
    EXPECT_EQ(appearance.getIntValue(L"EdgeSize"), 5);
    EXPECT_EQ(appearance.parameterList.size(), 21u);
    EXPECT_EQ(settings.getStringValue(L"lastDirectory"), L"/srv/images");
}

// An empty lastDirectory loads as "/" rather than as an empty string.
TEST_F(SettingsFilesTest, EmptyLastDirectoryBecomesTheRootFolder) {
    writeFile(files.settingsPath(),
              R"({"paramaters": {"lastDirectory": {"type": "STRING", "value": ""}}})");
    files.load();
    EXPECT_EQ(settings.getStringValue(L"lastDirectory"), L"/");
}

// All 21 declared settings are written, unchanged ones included, with their min and max. Colours
// are written as signed ints, such as -1, so they load back without clamping.
TEST_F(SettingsFilesTest, SaveWritesEveryDeclaredSettingWithSignedColours) {
    settings.setStringValue(L"lastDirectory", L"/home/user/measurements");
    appearance.setValue(L"LineWidth", 3);
    files.save();

    const auto saved = nlohmann::json::parse(readFile(files.appearancePath()));
    const auto& section = saved.at("paramaters");
    EXPECT_EQ(section.size(), 21u);
    EXPECT_EQ(section.at("EdgeColor").at("value"), -16745780);
    EXPECT_EQ(section.at("LineColor").at("value"), -1);
    EXPECT_EQ(section.at("LineWidth").at("value"), 3);
    EXPECT_EQ(section.at("FontSize").at("min"), 12);
    EXPECT_EQ(section.at("FontSize").at("max"), 30);
    const auto savedSettings = nlohmann::json::parse(readFile(files.settingsPath()));
    EXPECT_EQ(savedSettings.at("paramaters").at("lastDirectory").at("value"),
              "/home/user/measurements");

    // Read back into fresh defaults.
    resetStores();
    files.load();
    EXPECT_EQ(appearance.getIntValue(L"LineWidth"), 3);
    EXPECT_EQ(settings.getStringValue(L"lastDirectory"), L"/home/user/measurements");
}

// Covers a cut-off document, a top-level array and an empty file. Each is logged as "cannot be
// read" with its path and the defaults apply. A save with no change keeps the damaged bytes but
// still writes the settings file, and after one change the next save overwrites the file.
TEST_F(SettingsFilesTest, DamagedAppearanceFileIsLoggedAndKeptUntilASettingChanges) {
    const std::string damaged = R"({"paramaters": {"FontSize": {"value": 20}, "LineWidth": 7)";
    for (const std::string& text : {damaged, std::string("[1, 2]"), std::string("")}) {
        SCOPED_TRACE(text);
        resetStores();
        appearance.setValue(L"FontSize", 25); // whatever was there, the defaults apply
        writeFile(files.appearancePath(), text);
        // A fresh session per case loads the damaged file itself, so the keep-until-changed rule
        // is checked from a clean start.
        SettingsFiles session(folder.path());
        {
            LogCapture log;
            session.load();
            EXPECT_TRUE(log.contains("cannot be read")) << log.text();
            EXPECT_TRUE(log.contains(files.appearancePath().string())) << log.text();
        }
        EXPECT_EQ(appearance.serialize(), MeasureAppearance().serialize());

        session.save();
        EXPECT_EQ(readFile(files.appearancePath()), text) << "an unchanged session keeps it";
        EXPECT_TRUE(std::filesystem::exists(files.settingsPath()));

        appearance.setValue(L"FontSize", 20);
        session.save();
        const auto saved = nlohmann::json::parse(readFile(files.appearancePath()));
        EXPECT_EQ(saved.at("paramaters").at("FontSize").at("value"), 20);
    }
}

// A missing folder fails both writes, and each failure is logged on its own error line naming what
// failed.
TEST_F(SettingsFilesTest, FailedWritesAreLoggedAndTheSecondFileIsStillTried) {
    SettingsFiles nowhere(folder.path() / "missing" / "folder");
    LogCapture log;
    nowhere.save();
    EXPECT_TRUE(log.contains("error|Failed to save ParameterContainer to file: " +
                             nowhere.settingsPath().string()))
        << log.text();
    EXPECT_TRUE(log.contains("error|Failed to save measure-appearance.")) << log.text();

    // The settings file failing does not stop the appearance file.
    std::filesystem::create_directory(folder.path() / "blocked");
    // A directory with the settings file's name makes that write fail, while the appearance file
    // beside it must still be written.
    std::filesystem::create_directory(folder.path() / "blocked" / SettingsFiles::settingsFileName);
    SettingsFiles blocked(folder.path() / "blocked");
    blocked.save();
    EXPECT_TRUE(std::filesystem::is_regular_file(blocked.appearancePath()));
}

TEST_F(SettingsFilesTest, ByDefaultTheFilesLiveInTheDataFolder) {
    // HOME is redirected, so data_path() resolves under the temporary folder's .config, and the
    // default paths and saved files land there.
    ScopedEnv home("HOME", folder.path().string());
    SettingsFiles inDataFolder;
    EXPECT_EQ(inDataFolder.settingsPath(), application::data_path() / "measure-settings.json");
    EXPECT_EQ(inDataFolder.appearancePath(), application::data_path() / "measure-appearance.json");
    EXPECT_EQ(application::data_path().parent_path(), folder.path() / ".config");
    inDataFolder.save();
    EXPECT_TRUE(std::filesystem::is_regular_file(inDataFolder.settingsPath()));
    EXPECT_TRUE(std::filesystem::is_regular_file(inDataFolder.appearancePath()));
}

} // namespace
