// The measurement's file commands: saving and loading the objects file and exporting the
// measured values as CSV.

#include "app/plugins/measure/measure_file_commands.h"

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <utility>

#include <fmt/xchar.h>
#include <spdlog/spdlog.h>

#include "app_core/application_context.h"
#include "app_core/localization.h"
#include "app_core/main_view.h"
#include "app_core/path_text.h"
#include "helper/folders.h"
#include "helper/text.h"
#include "measure/global_settings.h"
#include "measure/workspace.h"

namespace app {

namespace {

// The settings key under which the folder chosen in the save dialog is stored.
constexpr const wchar_t* lastDirectory = L"lastDirectory";

// A single filter: the objects file's label and extension, converted from UTF-8.
application::FileFilters objectsFilters() {
    return {{helper::utf8_to_wstring(Measure::Workspace::objectsFileFilter),
             helper::utf8_to_wstring(Measure::Workspace::objectsFileExtension)}};
}

// Messages show only the file's name; when the path cannot be converted, the whole path is shown
// instead.
std::wstring fileName(const std::wstring& path) {
    try {
        return to_wstring(to_path(path).filename());
    } catch (const std::exception&) {
        return path;
    }
}

// The folder the dialogs open in. The store's default, the root folder, stands for "none
// chosen yet" (no one keeps objects files there): the dialogs then open in the home folder.
std::wstring dialogFolder() {
    const std::wstring remembered = GlobalSettings::Instance().getStringValue(lastDirectory);
    if (!remembered.empty() && remembered != L"/") {
        return remembered;
    }
    return to_wstring(helper::dialog_start_folder({}));
}

bool exists(const std::wstring& path) {
    // The error-code overload returns false on a filesystem error rather than throwing, so an
    // unreadable location is treated as a new file and no question is asked.
    std::error_code error;
    try {
        return std::filesystem::exists(to_path(path), error);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

MeasureFileCommands::MeasureFileCommands(WorkspaceSource workspace, WindowSource window)
    : workspace_(std::move(workspace)), window_(std::move(window)) {}

std::wstring MeasureFileCommands::failureText(const std::string& key, const std::wstring& path) {
    // The key's text is formatted with the file's name alone.
    return Localization::format(key, fileName(path));
}

void MeasureFileCommands::reportFailure(const std::string& key, const std::wstring& path) {
    tell(failureText(key, path));
}

void MeasureFileCommands::tell(const std::wstring& text) {
    // With no window source, or no window, the message is dropped.
    if (const auto window = window_ ? window_() : nullptr) {
        window->showMessageBox(Localization::getString("Measure/FileError"), text, nullptr,
                               nullptr);
    }
}

void MeasureFileCommands::writeFile(const std::wstring& caption, const std::wstring& filterSet,
                                    const application::FileFilters& filters,
                                    const std::function<std::wstring(const std::wstring&)>& write) {
    auto& settings = GlobalSettings::Instance();
    // Passed by reference to the dialog, which may change it; the value afterwards is the one
    // remembered.
    std::wstring folder = dialogFolder();
    std::wstring file;
    const auto dialogs = application::context();
    // A cancelled dialog, or no application context, returns before the folder is stored, so
    // nothing is remembered.
    if (!dialogs || !dialogs->saveFileDialog(caption, filterSet, filters, file, folder)) {
        return;
    }

    bool replace = true;
    if (exists(file)) {
        const auto window = window_ ? window_() : nullptr;
        // An existing file is replaced only on a Yes; with no window to ask through, it is kept.
        replace =
            window && window->showMessageBoxYesNo(
                          L"Warning", fmt::format(L"'{}' already exists.Do you want to replace it?",
                                                  fileName(file)));
    }
    if (replace) {
        // The writer's empty result means success; any other text is shown as it stands.
        const std::wstring failure = write(file);
        if (!failure.empty()) {
            tell(failure);
        }
    }
    // The chosen folder is remembered also when nothing was written.
    settings.setStringValue(lastDirectory, folder);
}

void MeasureFileCommands::saveObjects() {
    writeFile(L"Save Objects...", Localization::getString("Measure/CaliqoObjectsFiles"),
              objectsFilters(), [this](const std::wstring& file) {
                  const auto workspace = workspace_ ? workspace_() : nullptr;
                  // Starts as failed, so a missing workspace or a thrown exception is reported as
                  // a save failure.
                  Measure::ObjectsFileSave saved{Measure::ObjectsFileSave::result::failed, 0};
                  try {
                      // The text is complete before the file is touched, and it replaces the
                      // file only once it was written whole.
                      if (workspace) {
                          saved = workspace->saveObjects(helper::wstring_to_utf8(file));
                      }
                  } catch (const std::exception& e) {
                      spdlog::error("Failed to save measure objects. what(): {}", e.what());
                  }
                  return saveFailure(saved, file);
              });
}

std::wstring MeasureFileCommands::saveFailure(const Measure::ObjectsFileSave& saved,
                                              const std::wstring& path) {
    using result = Measure::ObjectsFileSave::result;
    switch (saved.status) {
    case result::saved:
        return {};
    // For example, 5,242,881 bytes become (5,242,881 + 1,048,575) >> 20 = 6 MiB, while exactly
    // 5,242,880 bytes stay 5.
    case result::too_large:
        // In whole MiB, rounded up: never told as a size that the bound holds.
        return Localization::format("Measure/ObjectsTooLargeToSave", fileName(path),
                                    (saved.bytes + (std::size_t{1} << 20) - 1) >> 20,
                                    Measure::Workspace::maxObjectsFileSize >> 20);
    // Every other status, including `failed`, gets the generic save-failure text.
    default:
        return failureText("Measure/SaveObjectsFailed", path);
    }
}

void MeasureFileCommands::exportCsv() {
    writeFile(Localization::getString("Measure/ExportCSV") + L"...", L"CSV Files",
              {{L"Text CSV", L".csv"}}, [this](const std::wstring& file) {
                  const auto workspace = workspace_ ? workspace_() : nullptr;
                  // A missing workspace and a false result from `saveCSV` both give the
                  // export-failure text.
                  return workspace && workspace->saveCSV(file)
                             ? std::wstring{}
                             : failureText("Measure/ExportCSVFailed", file);
              });
}

void MeasureFileCommands::loadObjects() {
    // The folder is only read: a load does not move where the next dialog opens.
    std::wstring folder = dialogFolder();
    std::wstring file;
    const auto dialogs = application::context();
    if (!dialogs || !dialogs->loadFileDialog(Localization::getString("Measure/LoadObjects"),
                                             Localization::getString("Measure/CaliqoObjectsFiles"),
                                             objectsFilters(), file, folder)) {
        return;
    }
    const auto workspace = workspace_ ? workspace_() : nullptr;
    // Starts as `missing`, which falls to the generic load-failure text when there is no workspace
    // or the load throws.
    Measure::ObjectsFileLoad load{Measure::ObjectsFileLoad::result::missing, {}};
    try {
        // The file is read whole before the objects shown are replaced.
        if (workspace) {
            load = workspace->loadObjects(helper::wstring_to_utf8(file));
        }
    } catch (const std::exception& e) {
        spdlog::error("Failed to load measure objects. what(): {}", e.what());
    }
    // Only a load that tests false is reported; on success nothing is shown.
    if (!load) {
        reportLoadFailure(load, file);
    }
}

void MeasureFileCommands::reportLoadFailure(const Measure::ObjectsFileLoad& load,
                                            const std::wstring& path) {
    using result = Measure::ObjectsFileLoad::result;
    switch (load.status) {
    case result::not_a_file:
        return reportFailure("Measure/ObjectsFileNotAFile", path);
    case result::too_large:
        // The limit is told in whole MiB, rounded down by the shift.
        return tell(Localization::format("Measure/ObjectsFileTooLarge", fileName(path),
                                         Measure::Workspace::maxObjectsFileSize >> 20));
    case result::unreadable:
        return tell(Localization::format("Measure/ObjectsFileUnreadable", fileName(path),
                                         helper::utf8_to_wstring(load.reason)));
    default:
        // `missing` and any other status not listed above end here.
        return reportFailure("Measure/LoadObjectsFailed", path);
    }
}

} // namespace app
