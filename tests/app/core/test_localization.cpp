// Text lookup by key in the language files of the resource folder.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "app/core/localization.h"
#include "helper/folders.h"
#include "log_capture.h"
#include "temp_folder.h"

namespace {

// Tests Localization against a temporary resource folder holding two language files and a JSON
// file that is no language: lookups by slash-separated key, the key itself plus an error log line
// on a miss, and that an unknown or unparsable language leaves the current language and texts in
// place. Each test points the directory paths at the folder in SetUp and resets them in TearDown.
void write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A resource folder with a German and an English file and a style sheet that is also JSON.
class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override {
        write(folder.path() / "de-DE.json",
              R"({"Menu": {"Items": {"Start": "Starten"}}, "Messages": {"Umlaut": "Grüße"}})");
        write(folder.path() / "en-US.json", R"({"Menu": {"Items": {"Start": "Start"}}})");
        write(folder.path() / "windows10.json", R"({"style": 1})");
        helper::setup_directory_paths(folder.path(), folder.path() / "propstore");
    }
    void TearDown() override { helper::setup_directory_paths({}, {}); }

    TempFolder folder;
};

} // namespace

TEST_F(LocalizationTest, LooksKeysUpInTheChosenLanguage) {
    Localization::setLanguage(L"de-DE");
    EXPECT_EQ(Localization::getLanguage(), L"de-DE");
    EXPECT_EQ(Localization::getString("Menu/Items/Start"), L"Starten");
    EXPECT_EQ(Localization::getString("Messages/Umlaut"), L"Grüße");

    Localization::setLanguage(L"en-US");
    EXPECT_EQ(Localization::getString("Menu/Items/Start"), L"Start");
}

TEST_F(LocalizationTest, MissesGiveTheKeyAndALogLine) {
    Localization::setLanguage(L"de-DE");
    // The keys cover a key naming an object rather than a text, a path past a text, an absent key
    // and an empty segment.
    for (const char* key : {"Menu/Items", "Menu/Items/Start/X", "Menu/Items/Stop", "a//b"}) {
        LogCapture log;
        EXPECT_EQ(Localization::getString(key), std::wstring(key, key + std::strlen(key)));
        EXPECT_TRUE(log.contains("error|Localization::getString failed: ")) << key;
        // getString falls back to the key, while getString2 throws for the same misses.
        EXPECT_THROW(Localization::getString2(key), std::exception) << key;
    }
    // Nothing was changed by the misses.
    EXPECT_EQ(Localization::getString("Menu/Items/Start"), L"Starten");

    LogCapture log;
    // An empty key gives empty text and writes no log line.
    EXPECT_EQ(Localization::getString(""), L"");
    EXPECT_EQ(log.text(), "");
}

TEST_F(LocalizationTest, UnknownLanguageChangesNothing) {
    Localization::setLanguage(L"de-DE");
    // No "fr-FR.json" exists in the folder, so the switch is ignored without an exception.
    Localization::setLanguage(L"fr-FR");
    EXPECT_EQ(Localization::getLanguage(), L"de-DE");
    EXPECT_EQ(Localization::getString("Menu/Items/Start"), L"Starten");
}

TEST_F(LocalizationTest, InvalidLanguageFileThrowsAndKeepsThePreviousTexts) {
    Localization::setLanguage(L"de-DE");
    // The broken file is written after SetUp, so only this test sees it.
    write(folder.path() / "xx-XX.json", "{ not json");
    EXPECT_THROW(Localization::setLanguage(L"xx-XX"), std::exception);
    EXPECT_EQ(Localization::getLanguage(), L"de-DE");
    EXPECT_EQ(Localization::getString("Menu/Items/Start"), L"Starten");
}
