// The window settings file: reading with its defaults and faults, writing.

#include <gtest/gtest.h>

#include <optional>

#include "app/window_settings.h"
#include "app_core/application_paths.h"
#include "helper/folders.h"
#include "log_capture.h"
#include "temp_folder.h"

namespace {

// Each test gets a fresh temporary folder as HOME, so the settings path lies inside it and no
// settings file exists at first. home must be declared before home_env, since members are built in
// declaration order and home_env reads home's path.
class WindowSettingsTest : public ::testing::Test {
protected:
    TempFolder home;
    ScopedEnv home_env{"HOME", home.path().string()};
};

// A missing file gives the defaults silently, unlike a faulty file, which the later test sees
// logged.
TEST_F(WindowSettingsTest, NoFileGivesTheDefaultsWithoutALogLine) {
    LogCapture log;
    const app::MainWindowSettings settings = app::load_main_window_settings();
    EXPECT_EQ(settings.language, L"en-US");
    EXPECT_EQ(settings.rect, (zorgx::Rect{64, 64, 1024, 768}));
    EXPECT_TRUE(log.text().empty());
}

// A stored window is placed wholly within the screen's available area: moved where it sticks
// out, shrunk where it is larger, left alone where it fits.
TEST(WindowPlacement, AStoredWindowIsKeptWithinTheAvailableArea) {
    // Rectangles read left, top, right, bottom: window is the stored one, available the screen's
    // usable area, placed the expected result.
    struct Case {
        const char* what;
        zorgx::Rect window;
        zorgx::Rect available;
        zorgx::Rect placed;
    };
    const zorgx::Rect screen{0, 0, 1600, 1000};
    // Worked cases: {1000, 800, 1800, 1400} is 800 by 600, so it moves 200 left and 400 up to
    // {800, 400, 1600, 1000}, keeping its size. The window far below and left keeps its 1000 by
    // 700 size: left goes to 0 and its bottom to 1000, so its top is 300. An empty area leaves the
    // window as stored.
    const Case cases[] = {
        {"fits", {64, 64, 1024, 768}, screen, {64, 64, 1024, 768}},
        {"fills the area exactly", {0, 0, 1600, 1000}, screen, {0, 0, 1600, 1000}},
        {"far too large", {64, 64, 100064, 100064}, screen, {0, 0, 1600, 1000}},
        {"sticks out on the right and below",
         {1000, 800, 1800, 1400},
         screen,
         {800, 400, 1600, 1000}},
        {"left of and above the screen", {-5, -30, 795, 570}, screen, {0, 0, 800, 600}},
        {"beside every screen",
         {-2000000, 2000000, -1999000, 2000700},
         screen,
         {0, 300, 1000, 1000}},
        {"the area of a second screen with a panel",
         {100, 100, 900, 700},
         {1600, 40, 3520, 1080},
         {1600, 100, 2400, 700}},
        {"the widest stored rectangle",
         {-2147483647 - 1, 0, 2147483647, 500},
         screen,
         {0, 0, 1600, 500}},
        {"no area to place it in", {10, 20, 30, 40}, {0, 0, 0, 0}, {10, 20, 30, 40}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::fit_within(c.window, c.available), c.placed) << c.what;
    }
}

// Each case overwrites the settings file and loads it. error says whether the load logged its
// failure line, which happens whenever the rectangle falls back to the default.
TEST_F(WindowSettingsTest, FilesAndWhatIsRead) {
    struct Case {
        const char* text;
        const wchar_t* language;
        zorgx::Rect rect;
        bool error;
    };
    // The right and bottom edges are position plus size: x −5 with width 800 gives right 795. In
    // the second overflow case a zero height becomes 768, and 2147483000 + 768 passes 2147483647.
    // In the fraction case, −2147483648 + 2147483647 = −1 and 7.9 is cut to 7, giving bottom 607.
    const Case cases[] = {
        {R"({"language": "de-DE", "position-size": {"position": {"x": -5, "y": 30},
            "size": {"x": 800, "y": 600}}})",
         L"de-DE",
         {-5, 30, 795, 630},
         false},
        // A zero width or height gives 1024 by 768 at the stored position.
        {R"({"language": "en-US", "position-size": {"position": {"x": 10, "y": 20},
            "size": {"x": 0, "y": 500}}})",
         L"en-US",
         {10, 20, 1034, 788},
         false},
        {R"({"language": "en-US", "position-size": {"position": {"x": 10, "y": 20},
            "size": {"x": 800, "y": 0}}})",
         L"en-US",
         {10, 20, 1034, 788},
         false},
        // The language is read first and kept; the rectangle falls back.
        {R"({"language": "de-DE"})", L"de-DE", {64, 64, 1024, 768}, true},
        {R"({"language": 7, "position-size": {"position": {"x": 1, "y": 2},
            "size": {"x": 3, "y": 4}}})",
         L"en-US",
         {64, 64, 1024, 768},
         true},
        // Edges beyond the 32-bit range: refused, not wrapped around.
        {R"({"language": "de-DE", "position-size": {"position": {"x": 2147483000, "y": 0},
            "size": {"x": 1000, "y": 600}}})",
         L"de-DE",
         {64, 64, 1024, 768},
         true},
        {R"({"language": "de-DE", "position-size": {"position": {"x": 0, "y": 2147483000},
            "size": {"x": 0, "y": 0}}})",
         L"de-DE",
         {64, 64, 1024, 768},
         true},
        {R"({"language": "de-DE", "position-size": {"position": {"x": -2147483648, "y": 0},
            "size": {"x": -1, "y": 600}}})",
         L"de-DE",
         {64, 64, 1024, 768},
         true},
        // Numbers beyond the 32-bit range: refused, not converted.
        {R"({"language": "de-DE", "position-size": {"position": {"x": 1e10, "y": 0},
            "size": {"x": 800, "y": 600}}})",
         L"de-DE",
         {64, 64, 1024, 768},
         true},
        {R"({"language": "de-DE", "position-size": {"position": {"x": 0, "y": 0},
            "size": {"x": 4294968096, "y": 600}}})",
         L"de-DE",
         {64, 64, 1024, 768},
         true},
        {R"({"language": "de-DE", "position-size": {"position": {"x": -2147483649, "y": 0},
            "size": {"x": 800, "y": 600}}})",
         L"de-DE",
         {64, 64, 1024, 768},
         true},
        // A fraction is cut off; the ends of the range are still read.
        {R"({"language": "de-DE", "position-size": {"position": {"x": -2147483648, "y": 7.9},
            "size": {"x": 2147483647, "y": 600}}})",
         L"de-DE",
         {-2147483648, 7, -1, 607},
         false},
        {"", L"en-US", {64, 64, 1024, 768}, true},
        {"{ not json", L"en-US", {64, 64, 1024, 768}, true},
    };
    for (const Case& c : cases) {
        helper::save_text_file(app::main_window_settings_path(), c.text);
        // The capture starts after the file is written, so only lines from loading are counted.
        LogCapture log;
        const app::MainWindowSettings settings = app::load_main_window_settings();
        EXPECT_EQ(settings.language, c.language) << c.text;
        EXPECT_EQ(settings.rect, c.rect) << c.text;
        EXPECT_EQ(log.contains("Failed to load file. what(): "), c.error) << c.text;
    }
}

TEST_F(WindowSettingsTest, WrittenValuesAreReadBack) {
    // Position and size are saved apart; reading back gives right −20 + 1280 = 1260 and bottom 15
    // + 720 = 735.
    app::save_main_window_settings(L"de-DE", {-20, 15}, {1280, 720});
    const app::MainWindowSettings settings = app::load_main_window_settings();
    EXPECT_EQ(settings.language, L"de-DE");
    EXPECT_EQ(settings.rect, (zorgx::Rect{-20, 15, 1260, 735}));
}

TEST_F(WindowSettingsTest, AFailedWriteIsLoggedNotThrown) {
    // A folder in the file's place cannot be replaced by a file.
    const auto path = app::main_window_settings_path();
    // A folder made at the file's own path makes the save fail.
    std::filesystem::create_directory(path);
    LogCapture log;
    EXPECT_NO_THROW(app::save_main_window_settings(L"de-DE", {5, 6}, {700, 800}));
    EXPECT_TRUE(log.contains("Failed to save file. what(): ")) << log.text();
    // The failed save leaves the folder where it was.
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

} // namespace
