#include "app/window_settings.h"

#include <exception>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "app/core/application_paths.h"
#include "helper/folders.h"
#include "helper/text.h"

namespace app {

namespace {

constexpr const char* WINDOW_SETTINGS_FILENAME = "window_settings.json";

} // namespace

std::filesystem::path main_window_settings_path() {
    return application::data_path() / WINDOW_SETTINGS_FILENAME;
}

MainWindowSettings load_main_window_settings() {
    MainWindowSettings settings;
    try {
        const std::filesystem::path path = main_window_settings_path();
        if (!std::filesystem::exists(path))
            return settings;
        const nlohmann::json file = nlohmann::json::parse(helper::load_text_file(path));
        settings.language = helper::utf8_to_wstring(file.at("language").get<std::string>());
        const nlohmann::json& rect = file.at("position-size");
        const auto w = rect.at("size").at("x").get<std::int32_t>();
        const auto h = rect.at("size").at("y").get<std::int32_t>();
        const auto x = rect.at("position").at("x").get<std::int32_t>();
        const auto y = rect.at("position").at("y").get<std::int32_t>();
        if (w == 0 || h == 0)
            settings.rect = {x, y, x + 1024, y + 768};
        else
            settings.rect = {x, y, x + w, y + h};
    } catch (const std::exception& e) {
        spdlog::error("Failed to load file. what(): {}", e.what());
    }
    return settings;
}

void save_main_window_settings(const std::wstring& language, zorgx::Vec2<int> position,
                               zorgx::Vec2<int> size) {
    try {
        // nlohmann's object keeps its keys sorted, which gives the file's documented order.
        nlohmann::json file;
        file["language"] = helper::wstring_to_utf8(language);
        file["position-size"]["position"]["x"] = position.x;
        file["position-size"]["position"]["y"] = position.y;
        file["position-size"]["size"]["x"] = size.x;
        file["position-size"]["size"]["y"] = size.y;
        helper::save_text_file(main_window_settings_path(), file.dump(4));
    } catch (const std::exception& e) {
        spdlog::error("Failed to save file. what(): {}", e.what());
    }
}

} // namespace app
