#include "app/core/localization.h"

#include <deque>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <sstream>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "app/core/path_text.h"
#include "helper/folders.h"
#include "helper/text.h"

namespace {

// Guards the two values below: lookups read them, setLanguage replaces them.
std::shared_mutex language_lock;
std::wstring g_language = L"en-US";
nlohmann::json CurrentLocalizationData; // null until a language file was loaded

// The parts of a key as a stream read up to each separator gives them: "a//b" has an empty
// middle part, "/a" an empty first part, "a/" only "a", and "" none.
void split(const std::string& text, char separator, std::deque<std::string>& parts) {
    std::istringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator))
        parts.push_back(part);
}

// The text of a key, or the JSON library's error for a miss: a part applied to a value that is
// not an object, or an end value that is not a string (a missing member counts as null).
std::wstring lookup(const std::string& key) {
    std::deque<std::string> parts;
    split(key, '/', parts);
    if (parts.empty())
        return {};

    static const nlohmann::json missing;
    std::shared_lock lock(language_lock);
    const nlohmann::json* node = &CurrentLocalizationData;
    for (const std::string& part : parts) {
        if (!node->is_object())
            node->at(part); // throws the library's "cannot use at() with ..." error
        const auto found = node->find(part);
        node = found == node->end() ? &missing : &*found;
    }
    return helper::utf8_to_wstring(node->get<std::string>());
}

} // namespace

void Localization::setLanguage(const std::wstring& code) {
    for (const auto& entry :
         std::filesystem::directory_iterator(helper::get_resource_directory())) {
        const std::filesystem::path& file = entry.path();
        if (file.extension() != ".json" ||
            app::to_wstring(file.stem()).find(code) == std::wstring::npos)
            continue;
        nlohmann::json data = nlohmann::json::parse(helper::load_text_file(file));
        std::unique_lock lock(language_lock);
        CurrentLocalizationData = std::move(data);
        g_language = code;
        return;
    }
}

std::wstring Localization::getLanguage() {
    std::shared_lock lock(language_lock);
    return g_language;
}

std::wstring Localization::getString(const std::string& key) {
    try {
        return lookup(key);
    } catch (const std::exception& e) {
        spdlog::error("Localization::getString failed: {}", e.what());
        return helper::utf8_to_wstring(key);
    }
}

std::wstring Localization::getString2(const std::string& key) {
    return lookup(key);
}
