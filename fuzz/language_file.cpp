// A language file of the resource folder: any text loaded as "de-DE.json" after a valid
// "en-US.json". A file that loads must make its language current and give every text it holds
// by its key (other values give the key back); one that does not must leave the texts loaded
// before.

#include "app_core/localization.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "helper/folders.h"
#include "helper/json_parse.h"
#include "helper/text.h"
#include "temp_folder.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const english = R"({"Messages": {"Browse": "Browse ..."}})";

// The resource folder with the fixed English file, for the whole run.
struct Resources {
    Resources() {
        helper::save_text_file(folder.path() / "en-US.json", english);
        helper::setup_directory_paths(folder.path(), folder.path() / "no-propstore");
    }
    TempFolder folder;
};

// Compares every value's text with what the localization gives for its key. Keys that the
// '/'-separated form cannot name (a '/' inside, an empty last part) are left out.
void check_texts(const nlohmann::json& root) {
    std::vector<std::pair<const nlohmann::json*, std::string>> pending;
    for (const auto& [key, value] : root.items()) {
        pending.emplace_back(&value, key);
    }
    for (std::size_t visited = 0; !pending.empty() && visited < 2000; ++visited) {
        const auto [node, key] = pending.back();
        pending.pop_back();
        if (key.find('/') != std::string::npos) {
            continue;
        }
        if (node->is_object()) {
            for (const auto& [child, value] : node->items()) {
                pending.emplace_back(&value, key + '/' + child);
            }
        }
        if (key.empty() || key.back() == '/') {
            continue;
        }
        const std::wstring expected = node->is_string()
                                          ? helper::utf8_to_wstring(node->get<std::string>())
                                          : helper::utf8_to_wstring(key);
        if (Localization::getString(key) != expected) {
            std::abort();
        }
    }
}

} // namespace

int caliqo_fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
    static Resources resources;
    caliqo_fuzz::quiet_logger();

    Localization::reset();
    Localization::setLanguage(L"en-US");
    const std::string text(reinterpret_cast<const char*>(data), size);
    helper::save_text_file(resources.folder.path() / "de-DE.json", text);
    Localization::setLanguage(L"de-DE");

    nlohmann::json parsed;
    try {
        parsed = helper::parse_json(text);
    } catch (const nlohmann::json::exception&) {
    }
    if (parsed.is_object()) {
        if (Localization::getLanguage() != L"de-DE") {
            std::abort();
        }
        check_texts(parsed);
    } else if (Localization::getLanguage() != L"en-US" ||
               Localization::getString("Messages/Browse") != L"Browse ...") {
        std::abort();
    }
    return 0;
}
