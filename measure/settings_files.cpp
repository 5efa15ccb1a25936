// Loading and saving "measure-settings.json" and "measure-appearance.json", keeping a damaged
// appearance file until the user changes a setting.

#include "measure/settings_files.h"

#include <stdexcept>

#include <spdlog/spdlog.h>

#include "app_core/application_paths.h"
#include "helper/folders.h"
#include "measure/global_settings.h"
#include "measure/measure_appearance.h"

namespace Measure {

namespace {

// The store's text, or an exception: an empty text must never replace a file.
std::string serialized(const helper::ParameterContainer& store) {
    // The store's text is checked before anything is written, so an empty result throws inside
    // save()'s try block and the file already on disk is left untouched.
    std::string text = store.serialize();
    if (text.empty()) {
        throw std::runtime_error("the settings could not be serialized");
    }
    return text;
}

} // namespace

// Delegates to the folder constructor with the application's data path, so both file paths are
// built from that one folder.
SettingsFiles::SettingsFiles() : SettingsFiles(application::data_path()) {}

SettingsFiles::SettingsFiles(std::filesystem::path dataFolder) : folder_(std::move(dataFolder)) {}

void SettingsFiles::load() {
    auto& settings = app::GlobalSettings::Instance();
    auto& appearance = MeasureAppearance::Instance();

    const auto settingsFile = settingsPath();
    try {
        if (std::filesystem::exists(settingsFile)) {
            // A file that cannot be read or parsed throws, is logged below, and the settings store
            // keeps the values it had; loading then goes on to the appearance file.
            settings.deserialize(helper::load_text_file(settingsFile));
        }
    } catch (const std::exception&) {
        spdlog::error("Failed to load ParameterContainer from file: {0}", settingsFile.string());
    }

    const auto appearanceFile = appearancePath();
    try {
        // A false result from deserialize marks the file as damaged; a missing file skips this
        // block and leaves the store as it is.
        if (std::filesystem::exists(appearanceFile) &&
            !appearance.deserialize(helper::load_text_file(appearanceFile))) {
            // Resets the store by passing it the text of a default-constructed appearance, then
            // remembers the resulting text so save() can tell whether the user has changed
            // anything since.
            appearance.deserialize(MeasureAppearance().serialize());
            damagedAppearance_ = appearance.serialize();
            spdlog::error("SettingsFiles::load: '{}' cannot be read; the default appearance is "
                          "used and the file is kept until a setting is changed.",
                          appearanceFile.string());
        }
    } catch (const std::exception&) {
        spdlog::error("Failed to save measure-appearance.");
    }

    // This runs after both files are applied, so a stored directory always wins over the root
    // folder.
    if (settings.getStringValue(L"lastDirectory").empty()) {
        settings.setStringValue(
            L"lastDirectory",
            enviroment::get_folder_path(enviroment::special_folder::root_dir).wstring());
    }
}

void SettingsFiles::save() {
    const auto settingsFile = settingsPath();
    try {
        // The settings file has its own try block, so a failure here still lets the appearance
        // file be written.
        helper::save_text_file(settingsFile, serialized(app::GlobalSettings::Instance()));
    } catch (const std::exception&) {
        spdlog::error("Failed to save ParameterContainer to file: {0}", settingsFile.string());
    }

    try {
        const std::string text = serialized(MeasureAppearance::Instance());
        // Equal text means nothing changed since a damaged load: the write is skipped, and
        // damagedAppearance_ stays set so later saves keep the file too.
        if (damagedAppearance_ && text == *damagedAppearance_) {
            spdlog::info("SettingsFiles::save: appearance unchanged, '{}' is kept as it is.",
                         appearancePath().string());
            return;
        }
        helper::save_text_file(appearancePath(), text);
        // Once a real write succeeds, the file is no longer the damaged one, and later saves write
        // normally.
        damagedAppearance_.reset();
    } catch (const std::exception&) {
        spdlog::error("Failed to save measure-appearance.");
    }
}

} // namespace Measure
