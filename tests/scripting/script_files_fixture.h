#pragma once

// Script managers over a scripts folder of their own: a temporary HOME whose data folder holds
// the scripts, a folder of example scripts, and scripts that record their callbacks in a file
// of the HOME folder, so that calls of successive script objects can be counted.

#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app_core/application_paths.h"
#include "helper/folders.h"
#include "log_capture.h"
#include "scripting/script_file_manager.h"
#include "scripting/script_manager.h"
#include "temp_folder.h"

namespace scripting_test {

class ScriptFilesTest : public ::testing::Test {
protected:
    std::filesystem::path scriptsFolder() const { return application::data_path() / "scripts"; }

    static void writeFile(const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    void writeScript(const std::string& fileName, const std::string& text) {
        writeFile(scriptsFolder() / fileName, text);
    }

    // A script that appends "<tag> <callback>" to calls.txt of the HOME folder for each of its
    // four callbacks and runs `onLoad` (declarations) in its "onLoad".
    static std::string recordingScript(const std::string& tag, const std::string& onLoad = "") {
        std::ostringstream s;
        s << "local function note(what)\n"
          << "  local f = io.open(os.getenv('HOME') .. '/calls.txt', 'a')\n"
          << "  f:write('" << tag << " ' .. what .. '\\n')\n"
          << "  f:close()\n"
          << "end\n"
          << "function onLoad() note('onLoad') " << onLoad << " end\n"
          << "function onInitialize() note('onInitialize') end\n"
          << "function onRender() note('onRender') end\n"
          << "function onClose() note('onClose') end\n";
        return s.str();
    }
    // The callbacks recorded so far, one per line, and forgets them.
    std::string takeCalls() {
        const auto file = home.path() / "calls.txt";
        std::string text;
        if (std::filesystem::exists(file)) {
            std::ifstream in(file, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
            std::filesystem::remove(file);
        }
        return text;
    }

    // Moves the file's modification time by the seconds given, so that a change never depends
    // on the clock's resolution.
    void shiftWriteTime(const std::string& fileName, int seconds) {
        const auto file = scriptsFolder() / fileName;
        std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) +
                                                   std::chrono::seconds(seconds));
    }

    // Replaces the script in one step with a text whose modification time is the old one
    // moved by the seconds given: the watcher sees exactly one change.
    void replaceScript(const std::string& fileName, const std::string& text, int seconds) {
        const auto file = scriptsFolder() / fileName;
        const auto staged = scriptsFolder() / (fileName + ".staged");
        const auto written = std::filesystem::last_write_time(file);
        writeFile(staged, text);
        std::filesystem::last_write_time(staged, written + std::chrono::seconds(seconds));
        std::filesystem::rename(staged, file);
    }

    // Replaces the script's text but keeps its modification time: the watcher sees no change
    // (tests that rebuild by hand).
    void rewriteScript(const std::string& fileName, const std::string& text) {
        replaceScript(fileName, text, 0);
    }

    std::unique_ptr<app::ScriptFileManager> makeFiles() {
        return std::make_unique<app::ScriptFileManager>(scriptsFolder(), examples.path());
    }

    TempFolder home;
    ScopedEnv homeEnv{"HOME", home.path().string()};
    TempFolder examples;
    LogCapture log;
};

// Waits for the reload callback of one manager.
struct ReloadWatch {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::wstring> names;

    std::function<void(const std::wstring&)> callback() {
        return [this](const std::wstring& name) {
            std::lock_guard lock(mutex);
            names.push_back(name);
            changed.notify_all();
        };
    }
    // True once `count` reloads were reported; the deadline only bounds a failing test.
    bool waitFor(std::size_t count, std::chrono::seconds deadline = std::chrono::seconds(120)) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, deadline, [&] { return names.size() >= count; });
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return names.size();
    }
};

} // namespace scripting_test
