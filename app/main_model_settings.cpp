// The application settings file "configuration.json": the image folder and the devices with a
// live view, in the views' order, each with its view transform.

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "app/main_model.h"
#include "app_core/application_paths.h"
#include "app_core/path_text.h"
#include "helper/damaged_file.h"
#include "helper/folders.h"
#include "helper/json_parse.h"
#include "helper/text.h"

namespace app {

std::filesystem::path MainModel::settings_path() const {
    return application::data_path() / settings_file;
}

void MainModel::save_application_settings() {
    try {
        if (!unreadable_settings_file.empty() && unreadable_settings_file == settings_path()) {
            throw std::runtime_error("'" + unreadable_settings_file.string() +
                                     "' could not be read when it was loaded and is kept as it is");
        }
        nlohmann::json settings;
        settings["application-settings"] = nlohmann::json::object();
        if (image_directory.empty()) {
            image_directory =
                to_wstring(enviroment::get_folder_path(enviroment::special_folder::user_data_dir));
        }
        auto& application = settings["application-settings"];
        application["image_directory"] = helper::wstring_to_utf8(image_directory);
        application["devices"] = nlohmann::json::array();
        for (const auto& id : live_view_ids) {
            const auto found = devices.find(id);
            if (found == devices.end()) {
                continue;
            }
            const Device device = found->second->device();
            const live_view_transform view = device->view_transform;
            application["devices"].push_back({
                {"name", helper::wstring_to_utf8(device->device_id.uniqueName())},
                {"scrollZoom",
                 {{"zoom", static_cast<double>(view.zoom)},
                  {"rotation", static_cast<double>(view.rotation)},
                  {"horizontal_flip", view.horizontal_flip},
                  {"vertical_flip", view.vertical_flip}}},
            });
        }
        // Replaced through a temporary file: an interrupted write keeps the previous settings.
        helper::save_text_file(settings_path(), settings.dump(4));
    } catch (const std::exception& e) {
        spdlog::error("FAiled to save file. what(): {}", e.what());
    }
}

namespace {

// The member of an object, or null when the value is no object or lacks it; never a copy.
const nlohmann::json& member(const nlohmann::json& value, const char* key) {
    static const nlohmann::json none;
    if (!value.is_object()) {
        return none;
    }
    const auto found = value.find(key);
    return found == value.end() ? none : *found;
}

} // namespace

void MainModel::load_application_settings() {
    // Only a file that cannot be read or parsed is set aside. Everything after that concerns one
    // entry at a time: an entry that fails is logged and the next one is tried, so that one
    // camera that cannot come back costs none of the others.
    std::filesystem::path path;
    nlohmann::json settings;
    try {
        path = settings_path();
        if (!std::filesystem::exists(path)) {
            return;
        }
        settings = helper::parse_json(helper::load_text_file(path));
    } catch (const std::exception& e) {
        spdlog::warn("load_application_settings error: {}", e.what());
        if (!path.empty()) {
            keep_unreadable_settings_file(path);
        }
        return;
    }
    const nlohmann::json& application = member(settings, "application-settings");
    const nlohmann::json& folder = member(application, "image_directory");
    if (folder.is_string()) {
        try {
            image_directory = helper::utf8_to_wstring(folder.get<std::string>());
        } catch (const std::exception& e) {
            spdlog::warn("load_application_settings error: {}", e.what());
        }
    }
    // Listing the cameras probes the camera stack: it is done once, when the first entry that
    // is no image file needs it, and a restored camera is taken off the list.
    std::optional<std::vector<std::wstring>> cameras;
    // Arrays element by element, objects value by value, nothing for null, any other value once.
    for (const nlohmann::json& entry : member(application, "devices")) {
        try {
            const std::wstring name = helper::utf8_to_wstring(entry.at("name").get<std::string>());
            if (names_a_file(name)) {
                restore_device(name, entry);
                continue;
            }
            if (!cameras) {
                cameras = unused_devices();
            }
            for (auto unused = cameras->begin(); unused != cameras->end(); ++unused) {
                if (*unused == name && restore_device(name, entry)) {
                    cameras->erase(unused);
                    break;
                }
            }
        } catch (const std::exception& e) {
            spdlog::warn("load_application_settings error: {}", e.what());
        }
    }
}

void MainModel::keep_unreadable_settings_file(const std::filesystem::path& path) {
    if (const auto aside = helper::keep_damaged_file(path)) {
        spdlog::error("The settings file '{}' cannot be read; it is kept as '{}'.", path.string(),
                      aside->string());
        return;
    }
    unreadable_settings_file = path;
    spdlog::error("The settings file '{}' cannot be read and cannot be renamed; it is not "
                  "overwritten.",
                  path.string());
}

bool MainModel::restore_device(const std::wstring& name, const nlohmann::json& entry) {
    if (!open_device(name, false)) {
        return false;
    }
    const Device opened = device();
    try {
        const nlohmann::json& view = entry.at("scrollZoom");
        live_view_transform transform;
        transform.zoom = view.at("zoom").get<float>();
        transform.rotation = view.at("rotation").get<float>();
        transform.horizontal_flip = view.at("horizontal_flip").get<bool>();
        transform.vertical_flip = view.at("vertical_flip").get<bool>();
        // A number beyond the float range reads as infinity, which no view can show and the
        // file cannot hold again (it would be written as null).
        if (!std::isfinite(transform.zoom) || !std::isfinite(transform.rotation)) {
            throw std::out_of_range("the view of " + helper::wstring_to_utf8(name) +
                                    " has a zoom or rotation beyond the float range");
        }
        opened->view_transform = transform;
    } catch (const std::exception& e) {
        // The device is open: it is shown with its default view rather than left unannounced.
        spdlog::warn("load_application_settings error: {}", e.what());
    }
    try {
        device_opened(nullptr, opened);
        start();
    } catch (const std::exception& e) {
        // A device that could not be shown is closed again: none is left open unseen, where
        // only the device commands would still reach it.
        spdlog::warn("load_application_settings error: {}", e.what());
        close_device(opened, true, true);
        return false;
    }
    return true;
}

} // namespace app
