#pragma once

// SettingsFiles, which loads and saves the measurement settings and appearance files in the data
// folder.

#include <filesystem>
#include <optional>
#include <string>

namespace Measure {

// Reads and writes the two process-wide measurement stores in the data folder:
// "measure-settings.json" (app::GlobalSettings) and "measure-appearance.json"
// (Measure::MeasureAppearance). The measurement plug-in loads them once when it starts and
// saves them when it closes.
class SettingsFiles {
public:
    static constexpr const char* settingsFileName = "measure-settings.json";
    static constexpr const char* appearanceFileName = "measure-appearance.json";

    // The files in the application's data folder (created when missing; a folder that
    // cannot be created throws std::filesystem::filesystem_error).
    SettingsFiles();
    explicit SettingsFiles(std::filesystem::path dataFolder);

    // Applies both files to the stores. A missing file leaves its store as it is; values
    // outside their ranges are clamped. A damaged appearance file is logged, the default
    // appearance is used, and the file is kept (save() does not replace it) until a setting
    // differs from those defaults. An empty "lastDirectory" becomes the root folder.
    void load();

    // Writes "measure-settings.json", then "measure-appearance.json". Failures are logged;
    // the second file is still attempted when the first fails.
    void save();

    std::filesystem::path settingsPath() const { return folder_ / settingsFileName; }
    std::filesystem::path appearancePath() const { return folder_ / appearanceFileName; }

private:
    std::filesystem::path folder_;
    // The appearance as it was applied after a damaged file: while the store still serializes
    // to this text, the user has changed nothing and the damaged file is left for inspection.
    std::optional<std::string> damagedAppearance_;
};

} // namespace Measure
