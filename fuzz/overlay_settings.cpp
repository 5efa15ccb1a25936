// A device's overlay list file ("<device>_overlays.json"): any text applied to a fresh script
// manager of three scripts, one of which has a stored parameter file. A script ends up enabled
// only when the text enables it, a script object that exists has the stored values, and what
// was applied is written, applied to another fresh manager and written again unchanged.
// The parameter files themselves are the parameter store's text (its own target).

#include "app/plugins/overlay/plugin_overlay.h"
#include "app_core/application_paths.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "helper/folders.h"
#include "helper/json_parse.h"
#include "helper/text.h"
#include "scripting/lua_script.h"
#include "scripting/script_file_manager.h"
#include "simple_plugin_context.h"
#include "temp_folder.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

const zor_imagesource::DeviceID camera{L"Cam", L"7"};

// A temporary HOME whose scripts folder holds the scripts, and the plug-in, for the whole run.
struct Setup {
    Setup() {
        const std::filesystem::path scripts = application::data_path() / "scripts";
        std::filesystem::create_directories(scripts);
        helper::save_text_file(scripts / "params.lua", "function onLoad()\n"
                                                       "  addIntParameter('Size', 0, 100, 10)\n"
                                                       "  addBoolParameter('Show', true)\n"
                                                       "end\n");
        helper::save_text_file(scripts / "plain.lua", "function onRender() end\n");
        helper::save_text_file(scripts / "Caps.LUA", "x = 1\n");
        files = std::make_unique<app::ScriptFileManager>(scripts, home.path() / "examples");
        devfile = helper::wstring_to_utf8(app::Plugin::PluginContext::getDeviceFilename(camera));

        // The stored values of "params": Size 42, in the form the program writes them.
        app::ScriptManager manager(*files);
        manager.setEnabled("params", true);
        manager.getScript("params")->parameters.setValue(L"Size", 42);
        parameters = manager.serialize("params");
        if (parameters.empty()) {
            std::abort();
        }
    }
    std::filesystem::path dataFile(const std::string& suffix) const {
        return application::data_path() / (devfile + suffix);
    }
    std::string list() const { return helper::load_text_file(dataFile("_overlays.json")); }

    TempFolder home;
    ScopedEnv env{"HOME", home.path().string()};
    std::unique_ptr<app::ScriptFileManager> files;
    app_test::SimplePluginContext context;
    app::PluginOverlay plugin{&context};
    std::string devfile;
    std::string parameters;
};

// The value the text gives "enabled" of the script, when it is a boolean.
bool enabledIn(const nlohmann::json& root, const std::string& stem) {
    if (!root.is_object() || !root.contains("overlays") || !root["overlays"].is_object()) {
        return false;
    }
    const nlohmann::json& overlays = root["overlays"];
    const auto entry = overlays.find(stem);
    if (entry == overlays.end() || !entry->is_object()) {
        return false;
    }
    const auto enabled = entry->find("enabled");
    return enabled != entry->end() && enabled->is_boolean() && enabled->get<bool>();
}

void checkStoredValues(app::ScriptManager& manager) {
    const auto script = manager.getScript("params");
    if (script && script->parameters.getIntValue(L"Size") != 42) {
        std::abort();
    }
}

} // namespace

int caliqo_fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
    caliqo_fuzz::quiet_logger();
    static Setup setup;

    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto& item : setup.files->items()) {
        std::filesystem::remove(setup.dataFile("_overlay_" + item.stem() + ".json"));
    }
    helper::save_text_file(setup.dataFile("_overlay_params.json"), setup.parameters);
    helper::save_text_file(setup.dataFile("_overlays.json"), text);

    app::ScriptManager first(*setup.files);
    setup.plugin.loadOverlay(&first, camera);
    nlohmann::json parsed;
    try {
        parsed = helper::parse_json(text);
    } catch (const nlohmann::json::exception&) {
    }
    for (const auto& item : first.items()) {
        if (item.enabled && !enabledIn(parsed, item.stem())) {
            std::abort();
        }
    }
    checkStoredValues(first);

    setup.plugin.saveOverlay(&first, camera);
    const std::string saved = setup.list();
    app::ScriptManager second(*setup.files);
    setup.plugin.loadOverlay(&second, camera);
    for (const auto& item : first.items()) {
        if (second.getEnabled(item.stem()) != item.enabled ||
            (item.script && second.serialize(item.stem()) != first.serialize(item.stem()))) {
            std::abort();
        }
    }
    checkStoredValues(second);
    setup.plugin.saveOverlay(&second, camera);
    if (setup.list() != saved) {
        std::abort();
    }
    return 0;
}
