// Every text key the program looks up must be in both language files of data/.
//
// The test scans every source folder of the tree (all folders but the build's, tests,
// benchmarks and tooling) for keys written as literals in a lookup, and looks each one up in
// "en-US.json" and "de-DE.json" as Localization does. A new folder is scanned without any
// change here. Code that looks texts up in another way adds its pattern to `lookups` below.
// Keys made at run time (from property names, for instance) cannot be found by a scan; the
// code that makes them must be tested on its own.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

// How code looks a text up: the files it is written in and a pattern whose first group is the
// key.
struct Lookup {
    std::set<std::string> extensions;
    std::regex pattern;
};

const std::vector<Lookup>& lookups() {
    static const std::vector<Lookup> all = {
        // C++: Localization::getString("Menu/Items/Start"), getString2 and format alike.
        {{".cpp", ".h", ".hpp"},
         std::regex(R"(Localization::(?:getString2?|format)\(\s*"([^"\\]*)\")")},
        // Lua scripts shipped with the program: getString("Measure/Line").
        {{".lua"}, std::regex(R"(\bgetString\(\s*["']([^"'\\]*)["'])")},
    };
    return all;
}

// Top-level folders that hold no code of the program.
const std::set<std::string> skipped_folders = {"build",   "tests", "bench", "fuzz",
                                               "scripts", "cmake", "doc"};

struct Use {
    std::string key;
    std::string where; // file:line
};

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<Use> keys_in(const fs::path& file, const Lookup& lookup) {
    std::vector<Use> uses;
    std::istringstream text(read(file));
    std::string line;
    for (int number = 1; std::getline(text, line); ++number) {
        for (std::sregex_iterator it(line.begin(), line.end(), lookup.pattern), end; it != end;
             ++it) {
            uses.push_back({(*it)[1].str(), fs::relative(file, CALIQO_SOURCE_DIR).string() + ":" +
                                                std::to_string(number)});
        }
    }
    return uses;
}

std::vector<Use> keys_used() {
    std::vector<Use> uses;
    for (const auto& top : fs::directory_iterator(CALIQO_SOURCE_DIR)) {
        const std::string name = top.path().filename().string();
        if (!top.is_directory() || name.empty() || name[0] == '.' || skipped_folders.count(name) ||
            name.rfind("build", 0) == 0) {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(top.path())) {
            if (!entry.is_regular_file()) {
                continue;
            }
            const std::string extension = entry.path().extension().string();
            for (const Lookup& lookup : lookups()) {
                if (lookup.extensions.count(extension)) {
                    const auto found = keys_in(entry.path(), lookup);
                    uses.insert(uses.end(), found.begin(), found.end());
                }
            }
        }
    }
    return uses;
}

// As Localization walks a key: '/'-separated members down to a string.
bool has_text(const nlohmann::json& data, const std::string& key) {
    const nlohmann::json* node = &data;
    std::istringstream parts(key);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (!node->is_object() || !node->contains(part)) {
            return false;
        }
        node = &(*node)[part];
    }
    return node->is_string();
}

// Every key that leads to a text.
void text_keys(const nlohmann::json& node, const std::string& prefix, std::set<std::string>& out) {
    for (const auto& [name, value] : node.items()) {
        const std::string key = prefix.empty() ? name : prefix + "/" + name;
        if (value.is_object()) {
            text_keys(value, key, out);
        } else {
            out.insert(key);
        }
    }
}

nlohmann::json language_file(const std::string& name) {
    const fs::path path = fs::path(CALIQO_SOURCE_DIR) / "data" / name;
    const nlohmann::json data = nlohmann::json::parse(read(path));
    EXPECT_TRUE(data.is_object()) << path;
    return data;
}

} // namespace

TEST(LocalizationKeys, EveryKeyTheCodeUsesIsInBothLanguageFiles) {
    const std::vector<Use> uses = keys_used();
    ASSERT_FALSE(uses.empty()) << "the scan found no lookups at all";
    for (const char* file : {"en-US.json", "de-DE.json"}) {
        const nlohmann::json data = language_file(file);
        for (const Use& use : uses) {
            EXPECT_TRUE(has_text(data, use.key))
                << "\"" << use.key << "\" (" << use.where << ") is missing from " << file;
        }
    }
}

TEST(LocalizationKeys, BothLanguageFilesHoldTheSameTexts) {
    std::set<std::string> english;
    std::set<std::string> german;
    text_keys(language_file("en-US.json"), "", english);
    text_keys(language_file("de-DE.json"), "", german);
    for (const auto& key : english) {
        EXPECT_TRUE(german.count(key)) << "\"" << key << "\" is only in en-US.json";
    }
    for (const auto& key : german) {
        EXPECT_TRUE(english.count(key)) << "\"" << key << "\" is only in de-DE.json";
    }
    for (const auto& [file, data] : {std::pair{"en-US.json", language_file("en-US.json")},
                                     std::pair{"de-DE.json", language_file("de-DE.json")}}) {
        std::set<std::string> keys;
        text_keys(data, "", keys);
        for (const auto& key : keys) {
            EXPECT_TRUE(has_text(data, key)) << "\"" << key << "\" in " << file << " is no text";
        }
    }
}

TEST(LocalizationKeys, TheScanFindsLookupsInEveryForm) {
    // The patterns themselves, on the forms the code uses.
    const std::string cpp = R"(auto a = Localization::getString("Menu/Items/Start");
        auto b = Localization::getString2( "Messages/SaveImage" );
        auto c = parameters.getStringValue(L"lastDirectory"); // not a text lookup)";
    std::vector<std::string> found;
    for (std::sregex_iterator it(cpp.begin(), cpp.end(), lookups()[0].pattern), end; it != end;
         ++it) {
        found.push_back((*it)[1].str());
    }
    EXPECT_EQ(found, (std::vector<std::string>{"Menu/Items/Start", "Messages/SaveImage"}));

    const std::string lua = R"(local t = getString("Measure/Line") .. getString('Measure/Area'))";
    found.clear();
    for (std::sregex_iterator it(lua.begin(), lua.end(), lookups()[1].pattern), end; it != end;
         ++it) {
        found.push_back((*it)[1].str());
    }
    EXPECT_EQ(found, (std::vector<std::string>{"Measure/Line", "Measure/Area"}));
}
