// Text lookup by key in the language files of the resource folder.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app_core/localization.h"
#include "helper/folders.h"
#include "log_capture.h"
#include "temp_folder.h"

namespace {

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
        Localization::reset();
    }
    void TearDown() override {
        Localization::reset();
        helper::setup_directory_paths({}, {});
    }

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
    for (const char* key : {"Menu/Items", "Menu/Items/Start/X", "Menu/Items/Stop", "a//b"}) {
        LogCapture log;
        EXPECT_EQ(Localization::getString(key), std::wstring(key, key + std::strlen(key)));
        EXPECT_TRUE(log.contains("error|Localization::getString failed: ")) << key;
        EXPECT_THROW(Localization::getString2(key), std::exception) << key;
    }
    // Nothing was changed by the misses.
    EXPECT_EQ(Localization::getString("Menu/Items/Start"), L"Starten");

    LogCapture log;
    EXPECT_EQ(Localization::getString(""), L"");
    EXPECT_EQ(log.text(), "");
}

TEST_F(LocalizationTest, UnknownLanguageChangesNothing) {
    Localization::setLanguage(L"de-DE");
    Localization::setLanguage(L"fr-FR");
    EXPECT_EQ(Localization::getLanguage(), L"de-DE");
    EXPECT_EQ(Localization::getString("Menu/Items/Start"), L"Starten");
}

TEST_F(LocalizationTest, BeforeAnyLanguageEveryLookupGivesItsKey) {
    LogCapture log;
    EXPECT_EQ(Localization::getLanguage(), L"en-US");
    EXPECT_EQ(Localization::getString("Menu/Items/Start"), L"Menu/Items/Start");
    EXPECT_TRUE(log.contains("error|Localization::getString failed: "));
}

TEST_F(LocalizationTest, ABrokenFileIsLoggedAndThePreviousTextsStay) {
    Localization::setLanguage(L"de-DE");
    write(folder.path() / "de-DE.json", "{ not json");
    LogCapture log;
    EXPECT_NO_THROW(Localization::setLanguage(L"de-DE"));
    EXPECT_TRUE(log.contains("error|Localization::setLanguage: cannot load the language 'de-DE'"));
    EXPECT_EQ(Localization::getLanguage(), L"de-DE");
    EXPECT_EQ(Localization::getString("Menu/Items/Start"), L"Starten");

    // A file that is JSON but no object changes nothing either.
    write(folder.path() / "en-US.json", "[1, 2]");
    EXPECT_NO_THROW(Localization::setLanguage(L"en-US"));
    EXPECT_EQ(Localization::getLanguage(), L"de-DE");
}

TEST_F(LocalizationTest, AtStartUpABrokenOrMissingLanguageFallsBackToTheOther) {
    struct Case {
        const char* broken_file; // written with invalid content; null: removed
        const wchar_t* requested;
        const wchar_t* language; // what the program then shows
        const char* start_text;
    };
    for (const Case c : {Case{"de-DE.json", L"de-DE", L"en-US", "Start"},
                         Case{"en-US.json", L"en-US", L"de-DE", "Starten"},
                         Case{nullptr, L"de-DE", L"en-US", "Start"}}) {
        SetUp();
        if (c.broken_file) {
            write(folder.path() / c.broken_file, "{\"Menu\": ");
        } else {
            std::filesystem::remove(folder.path() / "de-DE.json");
        }
        LogCapture log;
        EXPECT_NO_THROW(Localization::setLanguage(c.requested));
        EXPECT_EQ(Localization::getLanguage(), c.language);
        const std::string start(c.start_text);
        EXPECT_EQ(Localization::getString("Menu/Items/Start"),
                  std::wstring(start.begin(), start.end()));
        EXPECT_TRUE(log.contains("warning|Localization::setLanguage: falling back to"));
    }
}

// The language the user chose stays chosen while its file cannot be loaded and another one is
// shown, so that it comes back once the file is repaired; a code that names no language the
// program ships is no such choice.
TEST_F(LocalizationTest, TheChosenLanguageOutlivesABrokenFile) {
    struct Case {
        const char* broken_file; // written with invalid content
        const wchar_t* requested;
        const wchar_t* shown;
        const wchar_t* chosen;
    };
    for (const Case c : {Case{"en-US.json", L"en-US", L"de-DE", L"en-US"},
                         Case{"de-DE.json", L"de-DE", L"en-US", L"de-DE"},
                         Case{"de-DE.json", L"fr-FR", L"en-US", L"en-US"},
                         Case{nullptr, L"de-DE", L"de-DE", L"de-DE"}}) {
        SetUp();
        if (c.broken_file) {
            write(folder.path() / c.broken_file, "{\"Menu\": ");
        }
        Localization::setLanguage(c.requested);
        EXPECT_EQ(Localization::getLanguage(), c.shown) << c.requested;
        EXPECT_EQ(Localization::chosenLanguage(), c.chosen) << c.requested;
    }
    // Switched while the file of the new choice is broken: the texts stay, the choice is made.
    SetUp();
    write(folder.path() / "de-DE.json", "{");
    Localization::setLanguage(L"en-US");
    Localization::setLanguage(L"de-DE");
    EXPECT_EQ(Localization::getLanguage(), L"en-US");
    EXPECT_EQ(Localization::chosenLanguage(), L"de-DE");
}

// The record of texts that were reported missing is bounded in count and in the length of the
// keys it keeps; once full, that is said once and further faults go unlogged.
TEST_F(LocalizationTest, TheRecordOfMissingTextsIsBounded) {
    Localization::setLanguage(L"en-US");
    LogCapture log;
    const std::string longKey(4 * Localization::max_reported_key_bytes, 'k');
    Localization::getString(longKey + "1");
    Localization::getString(longKey + "2"); // the same as far as the record keeps keys
    EXPECT_EQ(log.lines().size(), 1u);
    for (std::size_t i = 0; i < Localization::max_reported_keys + 10; ++i) {
        Localization::getString("Missing/" + std::to_string(i));
    }
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), Localization::max_reported_keys + 1);
    EXPECT_EQ(lines.back(), fmt::format("error|Localization: more than {} texts are missing or "
                                        "cannot be filled in; further ones are not logged.",
                                        Localization::max_reported_keys));
    // Loading the texts again starts a new record.
    Localization::setLanguage(L"de-DE");
    Localization::getString("Missing/0");
    EXPECT_EQ(log.lines().size(), lines.size() + 1);
}

TEST_F(LocalizationTest, WithoutAnyLanguageFileTheKeysAreShown) {
    write(folder.path() / "de-DE.json", "");
    write(folder.path() / "en-US.json", "{");
    LogCapture log;
    EXPECT_NO_THROW(Localization::setLanguage(L"de-DE"));
    EXPECT_TRUE(log.contains("error|Localization::setLanguage: no language file could be loaded"));
    EXPECT_EQ(Localization::getString("Menu/Items/Start"), L"Menu/Items/Start");

    // Neither does a missing resource folder stop the program.
    helper::setup_directory_paths(folder.path() / "missing", folder.path() / "propstore");
    EXPECT_NO_THROW(Localization::setLanguage(L"en-US"));
}

TEST_F(LocalizationTest, ACodeMatchesTheFirstFileWhoseNameContainsIt) {
    std::filesystem::remove(folder.path() / "en-US.json");
    write(folder.path() / "lang-en-GB.json", R"({"Menu": {"Items": {"Start": "Begin"}}})");
    Localization::setLanguage(L"en");
    EXPECT_EQ(Localization::getLanguage(), L"en");
    EXPECT_EQ(Localization::getString("Menu/Items/Start"), L"Begin");
}

// An empty name would match every file: at start-up it falls back to English as an unknown name
// does, and later it keeps the language that is loaded.
TEST_F(LocalizationTest, AnEmptyLanguageNameFallsBackToEnglish) {
    LogCapture log;
    Localization::setLanguage(L"");
    EXPECT_EQ(Localization::getLanguage(), L"en-US");
    EXPECT_EQ(Localization::getString("Menu/Items/Start"), L"Start");
    EXPECT_TRUE(log.contains("warning|Localization::setLanguage: falling back to 'en-US'"));

    Localization::setLanguage(L"de-DE");
    Localization::setLanguage(L"");
    EXPECT_EQ(Localization::getLanguage(), L"de-DE");
    EXPECT_EQ(Localization::getString("Menu/Items/Start"), L"Starten");
}

// Only a language file counts: a code that matches part of another JSON file's name (the style
// sheet "windows10.json") or part of a language tag that is no language loads nothing, falls back
// to English at start-up and keeps the loaded language later, as an empty code does.
TEST_F(LocalizationTest, ACodeThatNamesNoLanguageFileFallsBackToEnglish) {
    for (const wchar_t* code : {L"w", L"windows10", L"s", L"1", L"-", L"e", L"US", L"n-U"}) {
        SetUp();
        LogCapture log;
        Localization::setLanguage(code);
        EXPECT_EQ(Localization::getLanguage(), L"en-US") << code;
        EXPECT_EQ(Localization::getString("Menu/Items/Start"), L"Start");
        EXPECT_TRUE(log.contains("warning|Localization::setLanguage: falling back to 'en-US'"))
            << log.text();
        EXPECT_FALSE(log.contains("getString failed")) << log.text();

        Localization::setLanguage(L"de-DE");
        Localization::setLanguage(code);
        EXPECT_EQ(Localization::getLanguage(), L"de-DE");
        EXPECT_EQ(Localization::getString("Menu/Items/Start"), L"Starten");
    }
    // The language part of a tag names it too.
    Localization::setLanguage(L"de");
    EXPECT_EQ(Localization::getLanguage(), L"de");
    EXPECT_EQ(Localization::getString("Menu/Items/Start"), L"Starten");
}

TEST_F(LocalizationTest, AMissingKeyIsLoggedOnceUntilTheTextsAreLoadedAgain) {
    Localization::setLanguage(L"de-DE");
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Localization::getString("Menu/Items/Stop"), L"Menu/Items/Stop");
    }
    EXPECT_EQ(log.lines().size(), 1u) << log.text();
    Localization::setLanguage(L"en-US");
    Localization::getString("Menu/Items/Stop");
    EXPECT_EQ(log.lines().size(), 2u) << log.text();
}

// Texts are filled in by the formatting library; a text it refuses (a field it cannot read, more
// fields than values) comes back as it stands, never as an exception, and is logged once.
TEST_F(LocalizationTest, FormatFillsInTheTextOrGivesItAsItStands) {
    struct Case {
        const char* text;
        const wchar_t* shown;
        bool refused;
    };
    const Case cases[] = {
        {"The device {} was lost.", L"The device A {} (1) was lost.", false},
        {"{0} for {0}", L"A {} (1) for A {} (1)", false},
        {"{1}, {0}", L"x, A {} (1)", false},
        {"Ohne Platzhalter", L"Ohne Platzhalter", false},
        {"The device {1} was lost {:%Q}", L"The device {1} was lost {:%Q}", true},
        {"{0:{1}}", L"{0:{1}}", true},
        {"{} {} {}", L"{} {} {}", true},
        {"unmatched {", L"unmatched {", true},
        {"{2}", L"{2}", true},
    };
    int number = 0;
    for (const auto& c : cases) {
        const std::string key = "Test/Case" + std::to_string(++number);
        write(folder.path() / "en-US.json",
              nlohmann::json{{"Test", {{key.substr(5), c.text}}}}.dump());
        Localization::setLanguage(L"en-US");
        LogCapture log;
        for (int shown = 0; shown < 2; ++shown) {
            EXPECT_EQ(Localization::format(key, std::wstring(L"A {} (1)"), std::wstring(L"x")),
                      c.shown)
                << c.text;
        }
        EXPECT_EQ(log.lines().size(), c.refused ? 1u : 0u) << c.text << "\n" << log.text();
    }
}
