// The overlay settings files of a device in the data folder: "<devfile>_overlays.json", which
// scripts are enabled, and "<devfile>_overlay_<script>.json", one script's parameter values.
#include <exception>
#include <filesystem>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "app/plugins/overlay/plugin_overlay.h"
#include "app_core/application_paths.h"
#include "controllers/video_device_controller.h"
#include "helper/folders.h"
#include "helper/json_parse.h"
#include "helper/text.h"

namespace app {

namespace {

// Converts the device's file name from the plug-in context to UTF-8. Both the list file and every
// parameter file of a device start with this prefix, so one device's files sit together in the
// data folder.
std::string deviceFile(const zor_imagesource::DeviceID& device) {
    return helper::wstring_to_utf8(Plugin::PluginContext::getDeviceFilename(device));
}

std::filesystem::path overlayListFile(const zor_imagesource::DeviceID& device) {
    return application::data_path() / (deviceFile(device) + "_overlays.json");
}

// For example, a device file name "cam1" and the script stem "grid" give "cam1_overlay_grid.json"
// in the data folder.
std::filesystem::path parameterFile(const zor_imagesource::DeviceID& device,
                                    const std::string& stem) {
    return application::data_path() / (deviceFile(device) + "_overlay_" + stem + ".json");
}

} // namespace

// Writes the list file first, then hands the data folder and the device's prefix to the manager.
// An exception from either is only logged: if writing the list throws, the manager's save is
// skipped.
void PluginOverlay::saveOverlay(ScriptManager* manager, const zor_imagesource::DeviceID& device) {
    try {
        // Keys are written in ascending byte order (nlohmann's object is an ordered map).
        nlohmann::json overlays = nlohmann::json::object();
        // Every listed script gets an entry, disabled ones too, so a script switched off is stored
        // as false rather than left out.
        for (const ScriptItem& item : manager->items()) {
            overlays[item.stem()] = {{"enabled", item.enabled}};
        }
        const nlohmann::json root = {{"overlays", overlays}};
        helper::save_text_file(overlayListFile(device), root.dump(4));
        manager->save(application::data_path(), deviceFile(device));
    } catch (const std::exception& e) {
        spdlog::error("Failed DeviceInstance::saveOverlay(). what(): {}", e.what());
    }
}

// A missing or empty list file, or an object root without "overlays", leaves the manager as it is.
// An exception ends the loop, and scripts handled before it keep what was applied to them.
void PluginOverlay::loadOverlay(ScriptManager* manager, const zor_imagesource::DeviceID& device) {
    try {
        const std::filesystem::path file = overlayListFile(device);
        if (!std::filesystem::exists(file)) {
            return;
        }
        const std::string text = helper::load_text_file(file);
        if (text.empty()) {
            return;
        }
        const nlohmann::json root = helper::parse_json(text);
        if (root.is_object() && !root.contains("overlays")) {
            return;
        }
        // A root, "overlays" value or script entry of another JSON type ends the load.
        const nlohmann::json& overlays = root.at("overlays");
        if (!overlays.is_object()) {
            throw std::runtime_error("\"overlays\" is not an object.");
        }
        // Goes by the manager's scripts, not the file's keys: entries for scripts no longer listed
        // are ignored, and scripts the file does not name keep their current state.
        for (const ScriptItem& item : manager->items()) {
            const std::string stem = item.stem();
            const auto found = overlays.find(stem);
            if (found == overlays.end()) {
                continue;
            }
            if (!found->is_object()) {
                throw std::runtime_error("The entry of " + stem + " is not an object.");
            }
            const auto enabledValue = found->find("enabled");
            // A missing or non-boolean "enabled" skips only this script, while an entry that is
            // not an object ends the whole load.
            if (enabledValue == found->end() || !enabledValue->is_boolean()) {
                continue;
            }
            const bool enabled = enabledValue->get<bool>();
            // Enabled first whatever the stored value, so that initialize and deserialize act on
            // an open script; the stored value is set after the values are restored.
            manager->setEnabled(stem, true);
            manager->initialize(stem);
            // A bad parameter file is logged here and loses only that script's values; the loop
            // goes on and the stored enabled state is still applied.
            try {
                const std::filesystem::path parameters = parameterFile(device, stem);
                if (std::filesystem::exists(parameters)) {
                    manager->deserialize(stem, helper::load_text_file(parameters));
                }
            } catch (const std::exception& e) {
                spdlog::error("Failed to desialize overlay paramater data:{}::{}. what(): {}",
                              file.string(), stem, e.what());
            }
            // A script stored as disabled is closed again; it keeps its loaded values.
            manager->setEnabled(stem, enabled);
        }
    } catch (const std::exception& e) {
        spdlog::error("Failed PluginOverlay::loadOverlayForDevice. what(): {}", e.what());
    }
}

// Does nothing without a selected device or its manager. A failing write reaches the caller;
// onEnabledChanged catches and logs it.
void PluginOverlay::serializeScript(const std::string& name) {
    const auto selected = context->device();
    if (!selected) {
        return;
    }
    const std::filesystem::path file = parameterFile(selected->device_id, name);
    ScriptManager* manager = getScriptManager();
    if (!manager) {
        return;
    }
    // An empty text (no script object, or values that could not be written) would only
    // destroy the values stored before.
    const std::string text = manager->serialize(name);
    if (!text.empty()) {
        helper::save_text_file(file, text);
    }
}

// Unlike loadOverlay, the file is not checked for first. Whatever reading or deserializing throws
// reaches the caller, which in onEnabledChanged is logged.
void PluginOverlay::deserializeScript(const std::string& name) {
    const auto selected = context->device();
    if (!selected) {
        return;
    }
    const std::filesystem::path file = parameterFile(selected->device_id, name);
    if (ScriptManager* manager = getScriptManager()) {
        manager->deserialize(name, helper::load_text_file(file));
    }
}

} // namespace app
