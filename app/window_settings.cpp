// Reading and writing "window_settings.json".

#include "app/window_settings.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "app_core/application_paths.h"
#include "base/json_number.h"
#include "helper/folders.h"
#include "helper/json_parse.h"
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
        // A missing file gives the defaults without a log entry.
        if (!std::filesystem::exists(path)) {
            return settings;
        }
        const nlohmann::json file = helper::parse_json(helper::load_text_file(path));
        settings.language = helper::utf8_to_wstring(file.at("language").get<std::string>());
        // at throws for any missing key. That, like every other throw here, lands in the catch
        // with the rectangle still at its default.
        const nlohmann::json& rect = file.at("position-size");
        const auto w = helper::json_whole_number<std::int32_t>(rect.at("size").at("x"));
        const auto h = helper::json_whole_number<std::int32_t>(rect.at("size").at("y"));
        const auto x = helper::json_whole_number<std::int32_t>(rect.at("position").at("x"));
        const auto y = helper::json_whole_number<std::int32_t>(rect.at("position").at("y"));
        // The edges are summed wider than the fields: a position near the end of the range
        // with any size has no right or bottom edge, and the file is refused like a bad value.
        const std::int64_t right = std::int64_t{x} + (w == 0 || h == 0 ? 1024 : w);
        // A zero in either size replaces both: x 100, y 50, w 0, h 300 give right 1124 and bottom
        // 818.
        const std::int64_t bottom = std::int64_t{y} + (w == 0 || h == 0 ? 768 : h);
        // A sum that changes on the round trip through std::int32_t did not fit. For example, x
        // 2147483000 with width 1000 gives right 2147484000, which is refused and leaves the
        // default rectangle.
        if (right != static_cast<std::int32_t>(right) ||
            bottom != static_cast<std::int32_t>(bottom)) {
            throw std::out_of_range("the window rectangle lies outside the coordinate range");
        }
        settings.rect = {x, y, static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)};
    } catch (const std::exception& e) {
        spdlog::error("Failed to load file. what(): {}", e.what());
    }
    return settings;
}

zorgx::Rect fit_within(zorgx::Rect window, zorgx::Rect available) {
    // Widths summed wider than the fields: the edges of a stored rectangle may lie far apart.
    const std::int64_t room_x = std::int64_t{available.right} - available.left;
    const std::int64_t room_y = std::int64_t{available.bottom} - available.top;
    // An empty or inverted area returns the window untouched, which also keeps the clamps below
    // from getting a lower bound above the upper one.
    if (room_x <= 0 || room_y <= 0) {
        return window;
    }
    // Sizes are held between one and the room, so available.right - width never falls below
    // available.left.
    const std::int64_t width =
        std::clamp<std::int64_t>(std::int64_t{window.right} - window.left, 1, room_x);
    const std::int64_t height =
        std::clamp<std::int64_t>(std::int64_t{window.bottom} - window.top, 1, room_y);
    // Example: area 0,0,1920,1080 and window 1800,100,2800,700 give width 1000, left 920 and top
    // 100, so the result is 920,100,1920,700.
    const std::int64_t left =
        std::clamp<std::int64_t>(window.left, available.left, available.right - width);
    const std::int64_t top =
        std::clamp<std::int64_t>(window.top, available.top, available.bottom - height);
    // Every edge now lies within the available area's int32 edges, so the casts lose nothing.
    return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
            static_cast<std::int32_t>(left + width), static_cast<std::int32_t>(top + height)};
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
        // Indented by four spaces. A failed write is caught below, like a failure to build the
        // JSON.
        helper::save_text_file(main_window_settings_path(), file.dump(4));
    } catch (const std::exception& e) {
        spdlog::error("Failed to save file. what(): {}", e.what());
    }
}

} // namespace app
