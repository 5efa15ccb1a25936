// Loading a language file from the resource folder and looking up texts by key, with each missing
// text logged once.

#include "app_core/localization.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <mutex>
#include <regex>
#include <set>
#include <shared_mutex>
#include <sstream>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "app_core/path_text.h"
#include "helper/folders.h"
#include "helper/json_parse.h"
#include "helper/text.h"

namespace {

// Guards the two values below: lookups read them, setLanguage replaces them.
std::shared_mutex language_lock;
std::wstring g_language = L"en-US";
std::wstring g_chosen = L"en-US";       // what the user chose; see Localization::chosenLanguage
nlohmann::json CurrentLocalizationData; // null until a language file was loaded

// Keys whose fault was logged since the texts were loaded: a text that is missing or cannot be
// filled in is logged once, not each time a menu or dock is built again.
std::mutex reported_lock; // guards reported_keys and reports_full
std::set<std::string> reported_keys;
bool reports_full = false;

void forget_reports() {
    std::lock_guard lock(reported_lock);
    reported_keys.clear();
    reports_full = false;
}

// The parts of a key as a stream read up to each separator gives them: "a//b" has an empty
// middle part, "/a" an empty first part, "a/" only "a", and "" none.
void split(const std::string& text, char separator, std::deque<std::string>& parts) {
    std::istringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator)) {
        parts.push_back(part);
    }
}

// The text of a key, or the JSON library's error for a miss: a part applied to a value that is
// not an object, or an end value that is not a string (a missing member counts as null).
std::wstring lookup(const std::string& key) {
    std::deque<std::string> parts;
    split(key, '/', parts);
    if (parts.empty()) {
        return {};
    }

    static const nlohmann::json missing;
    std::shared_lock lock(language_lock);
    const nlohmann::json* node = &CurrentLocalizationData;
    for (const std::string& part : parts) {
        if (!node->is_object()) {
            node->at(part); // throws the library's "cannot use at() with ..." error
        }
        const auto found = node->find(part);
        node = found == node->end() ? &missing : &*found;
    }
    return helper::utf8_to_wstring(node->get<std::string>());
}

// True when the stem holds a language tag (two or three lower-case letters, a hyphen and two
// upper-case letters: "de-DE" in "lang-de-DE") that the code names, in full or by its language
// part ("en" names "en-GB"). Other JSON files of the folder, such as the toolkit's style sheet
// "windows10", are no language files whatever part of their name the code matches.
bool names_language_file(const std::wstring& stem, const std::wstring& code) {
    static const std::wregex tag(L"([a-z]{2,3})-[A-Z]{2}");
    for (auto it = std::wsregex_iterator(stem.begin(), stem.end(), tag);
         it != std::wsregex_iterator(); ++it) {
        if (code == it->str(0) || code == it->str(1)) {
            return true;
        }
    }
    return false;
}

// Loads the first ".json" file of the resource folder whose stem contains a language tag the
// code names, and makes it and the code current. False, with the reason, when there is no such
// file or it cannot be read as a JSON object; nothing changes then.
bool load_language(const std::wstring& code, std::string& reason) {
    try {
        const std::filesystem::path folder = helper::get_resource_directory();
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::filesystem::path& file = entry.path();
            if (file.extension() != ".json" ||
                !names_language_file(app::to_wstring(file.stem()), code)) {
                continue;
            }
            nlohmann::json data = helper::parse_json(helper::load_text_file(file));
            if (!data.is_object()) {
                reason = file.string() + " holds no JSON object";
                return false;
            }
            {
                std::unique_lock lock(language_lock);
                CurrentLocalizationData = std::move(data);
                g_language = code;
            }
            forget_reports();
            return true;
        }
        reason = "no language file for it in " + folder.string();
    } catch (const std::exception& e) {
        reason = e.what();
    }
    return false;
}

} // namespace

void Localization::setLanguage(const std::wstring& code) {
    std::string reason;
    const bool loaded = load_language(code, reason);
    // A language the program ships stays the user's choice though its file cannot be loaded
    // now: another language's texts are only shown until the file is repaired.
    if (loaded ||
        std::find(std::begin(languages), std::end(languages), code) != std::end(languages)) {
        std::unique_lock lock(language_lock);
        g_chosen = code;
    }
    if (loaded) {
        return;
    }
    spdlog::error("Localization::setLanguage: cannot load the language '{}': {}",
                  helper::wstring_to_utf8(code), reason);
    {
        std::shared_lock lock(language_lock);
        if (!CurrentLocalizationData.is_null()) {
            spdlog::warn("Localization::setLanguage: the texts stay in '{}'",
                         helper::wstring_to_utf8(g_language));
            return;
        }
    }
    // Nothing loaded yet (start-up): the other language, else the keys themselves.
    for (const wchar_t* fallback : languages) {
        if (code == fallback) {
            continue;
        }
        if (load_language(fallback, reason)) {
            spdlog::warn("Localization::setLanguage: falling back to '{}'",
                         helper::wstring_to_utf8(fallback));
            return;
        }
        spdlog::error("Localization::setLanguage: cannot load the language '{}': {}",
                      helper::wstring_to_utf8(fallback), reason);
    }
    spdlog::error("Localization::setLanguage: no language file could be loaded; texts show their "
                  "keys");
}

std::wstring Localization::getLanguage() {
    std::shared_lock lock(language_lock);
    return g_language;
}

std::wstring Localization::chosenLanguage() {
    std::shared_lock lock(language_lock);
    return g_chosen;
}

std::wstring Localization::getString(const std::string& key) {
    std::string failure;
    std::wstring text = getString(key, failure);
    if (!failure.empty() && firstReport(key)) {
        spdlog::error("Localization::getString failed: {}", failure);
    }
    return text;
}

std::wstring Localization::getString(const std::string& key, std::string& failure) {
    failure.clear();
    try {
        return lookup(key);
    } catch (const std::exception& e) {
        failure = e.what();
        return helper::utf8_to_wstring(key);
    }
}

bool Localization::firstReport(const std::string& key) {
    std::lock_guard lock(reported_lock);
    if (reports_full) {
        return false;
    }
    std::string kept = key.substr(0, max_reported_key_bytes);
    if (reported_keys.count(kept) != 0) {
        return false;
    }
    if (reported_keys.size() == max_reported_keys) {
        reports_full = true;
        spdlog::error("Localization: more than {} texts are missing or cannot be filled in; "
                      "further ones are not logged.",
                      max_reported_keys);
        return false;
    }
    reported_keys.insert(std::move(kept));
    return true;
}

std::wstring Localization::getString2(const std::string& key) {
    return lookup(key);
}

std::wstring Localization::formatText(const std::string& key, const std::wstring& text,
                                      fmt::wformat_args args) {
    try {
        return fmt::vformat(fmt::wstring_view(text), args);
    } catch (const fmt::format_error& e) {
        if (firstReport(key)) {
            spdlog::error("The text of '{}' cannot be filled in ({}); it is shown as it stands.",
                          key, e.what());
        }
        return text;
    }
}

void Localization::reset() {
    {
        std::unique_lock lock(language_lock);
        CurrentLocalizationData = nullptr;
        g_language = L"en-US";
        g_chosen = L"en-US";
    }
    forget_reports();
}
