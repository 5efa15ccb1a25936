// The scripts folder: filling it with the examples, listing its scripts, and the watcher thread
// that has script managers rebuild changed scripts.

#include "scripting/script_file_manager.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>

#include <spdlog/spdlog.h>

#include "app_core/application_paths.h"
#include "helper/folders.h"

namespace app {

namespace {

constexpr std::chrono::seconds poll_interval{1};

bool is_script_extension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".lua";
}

} // namespace

std::vector<std::filesystem::directory_entry>
directory_script_files(const std::filesystem::path& folder) {
    std::vector<std::filesystem::directory_entry> result;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (is_script_extension(entry.path())) {
            result.push_back(entry);
        }
    }
    return result;
}

ScriptFileManager::ScriptFileManager(std::filesystem::path scriptsFolder,
                                     std::filesystem::path examplesFolder)
    : scriptsFolder_(std::move(scriptsFolder)) {
    // Seeded only together with its creation: user changes to the examples, and deleted
    // examples, stay as they are.
    std::error_code missing;
    if (!std::filesystem::exists(scriptsFolder_, missing)) {
        // A data folder that takes no files (read-only) leaves the program without scripts,
        // not without its live view: the folder is simply not there to list.
        std::error_code error;
        if (!std::filesystem::create_directory(scriptsFolder_, error) && error) {
            spdlog::error("The scripts folder {} cannot be made: {}", scriptsFolder_.string(),
                          error.message());
            fileWatcherThread();
            return;
        }
        // Without examples (a damaged installation) the user's scripts still work.
        try {
            for (const auto& entry : directory_script_files(examplesFolder)) {
                std::filesystem::copy(entry.path(), scriptsFolder_ / entry.path().filename());
            }
        } catch (const std::filesystem::filesystem_error& e) {
            spdlog::error("Failed to copy the example scripts into {}. what(): {}",
                          scriptsFolder_.string(), e.what());
        }
    }
    reloadItems();
}

ScriptFileManager::~ScriptFileManager() {
    stopWatcher();
    std::lock_guard lock(mutex_);
    managers_.clear();
    items_.clear();
}

void ScriptFileManager::stopWatcher() {
    {
        std::lock_guard lock(sleepMutex_);
        running_ = false;
    }
    wake_.notify_all();
    // Never joined under mutex_: the watcher takes it at the start of every pass.
    if (watcher_.joinable()) {
        watcher_.join();
    }
}

void ScriptFileManager::reloadItems() {
    stopWatcher();
    std::lock_guard lock(mutex_);
    for (const auto& entry : directory_script_files(scriptsFolder_)) {
        ScriptItem item;
        item.path = entry.path();
        item.lastWriteTime = entry.last_write_time();
        items_.push_back(std::move(item));
    }
    fileWatcherThread();
}

void ScriptFileManager::fileWatcherThread() {
    running_ = true;
    watcher_ = std::thread([this] { watch(); });
}

std::vector<ScriptItem> ScriptFileManager::items() {
    std::lock_guard lock(mutex_);
    return items_;
}

void ScriptFileManager::watch() {
    while (running_) {
        {
            std::lock_guard lock(mutex_);
            pass();
        }
        std::unique_lock sleep(sleepMutex_);
        wake_.wait_for(sleep, poll_interval, [this] { return !running_; });
    }
}

void ScriptFileManager::pass() {
    // A folder or file that went away while the program runs is skipped; the next pass
    // looks again.
    std::vector<std::filesystem::directory_entry> entries;
    try {
        entries = directory_script_files(scriptsFolder_);
    } catch (const std::exception&) {
        return;
    }
    for (const auto& entry : entries) {
        for (ScriptItem& item : items_) {
            if (item.path != entry.path()) {
                continue;
            }
            std::error_code error;
            const auto written = std::filesystem::last_write_time(entry.path(), error);
            if (error || written == item.lastWriteTime) {
                continue;
            }
            item.lastWriteTime = written;
            for (ScriptManager* manager : managers_) {
                try {
                    manager->reloadScriptItem(entry);
                } catch (const std::exception& e) {
                    spdlog::error("Failed to reload the script {}. what(): {}",
                                  entry.path().string(), e.what());
                }
            }
        }
    }
}

ScriptFileManager& getScriptFileManager() {
    // The examples are the ".lua" files of the resource folder, the program's "data" folder.
    static ScriptFileManager instance(application::data_path() / "scripts",
                                      helper::get_resource_directory());
    return instance;
}

} // namespace app
