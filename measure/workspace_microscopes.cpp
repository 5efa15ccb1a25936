// A workspace's microscopes and magnifications and their file.

#include <stdexcept>
#include <string>

#include <spdlog/spdlog.h>

#include "app_core/application_paths.h"
#include "app_core/device_filename.h"
#include "helper/damaged_file.h"
#include "helper/folders.h"
#include "helper/text.h"
#include "measure/workspace.h"

namespace Measure {

namespace {

// Keeps a workspace's microscopes and the selected one, read from and written to a JSON file of
// its own device in the data folder. When the file is missing or cannot be read, a single default
// microscope is used. An unreadable file is renamed aside; if that fails, its path is remembered
// so that saving leaves it untouched.
constexpr const wchar_t* defaultMicroscope = L"Microscope 1";

} // namespace

std::vector<std::wstring> Workspace::microscopeNames() const {
    std::vector<std::wstring> names;
    for (const auto& microscope : microscopes) {
        names.push_back(microscope->name);
    }
    return names;
}

// Named after the device's file name, so each device has a file of its own.
std::filesystem::path Workspace::microscopeFilePath() const {
    return application::data_path() /
           ("measure-config-" + helper::wstring_to_utf8(app::getDeviceFilename(id)) + ".json");
}

// Only an empty list gets the default, which also becomes the selected microscope.
void Workspace::useDefaultMicroscopeWhenEmpty() {
    if (!microscopes.empty()) {
        return;
    }
    selectedMicroscope = std::make_shared<Microscope>(defaultMicroscope);
    microscopes.push_back(selectedMicroscope);
}

// True when the file was renamed aside; otherwise its path goes to protectedMicroscopeFile_, which
// saveMicroscopes checks before writing.
bool Workspace::keepUnreadableMicroscopeFile(const std::filesystem::path& file) {
    if (const auto aside = helper::keep_damaged_file(file)) {
        spdlog::error("The microscope file '{}' cannot be read; it is kept as '{}' and the "
                      "default microscope is used.",
                      file.string(), aside->string());
        return true;
    }
    protectedMicroscopeFile_ = file;
    spdlog::error("The microscope file '{}' cannot be read and cannot be renamed; the default "
                  "microscope is used and the file is not overwritten.",
                  file.string());
    return false;
}

bool Workspace::loadMicroscopes() {
    std::filesystem::path file;
    try {
        file = microscopeFilePath();
        std::error_code error;
        // With the error_code overload a failed check does not throw; it counts as a missing file.
        if (!std::filesystem::exists(file, error)) {
            useDefaultMicroscopeWhenEmpty();
            return true;
        }
        // The list changes only after the whole file has been read; a throw here leaves it as it
        // was until the handler below.
        auto read = readMicroscopeFile(helper::load_text_file(file));
        microscopes = std::move(read.microscopes);
        selectedMicroscope = std::move(read.selected);
        return true;
    } catch (const std::exception& e) {
        spdlog::error("Failed to load measure-configuration: {}", e.what());
        // Emptied first so that the default always replaces whatever was held.
        microscopes.clear();
        selectedMicroscope.reset();
        useDefaultMicroscopeWhenEmpty();
        // Empty only when building the path itself threw, and then there is no file to keep.
        if (!file.empty()) {
            keepUnreadableMicroscopeFile(file);
        }
        return false;
    }
}

bool Workspace::saveMicroscopes() {
    try {
        const auto file = microscopeFilePath();
        if (!protectedMicroscopeFile_.empty() && file == protectedMicroscopeFile_) {
            spdlog::error("Failed to save measure-configuration.");
            spdlog::info("'{}' could not be read when it was loaded and is kept as it is.",
                         file.string());
            return false;
        }
        helper::save_text_file(file, microscopeFileText({microscopes, selectedMicroscope}));
        return true;
    } catch (const std::exception& e) {
        spdlog::error("Failed to save measure-configuration.");
        spdlog::info("The microscope file cannot be written: {}", e.what());
        return false;
    }
}

} // namespace Measure
